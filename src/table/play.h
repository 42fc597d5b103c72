// The card play: the deal, ace-call and play messages, and the local
// player's card operations (selection, the six operation buttons, the two
// call buttons, the start button). The dispatcher and the main tick call the
// entry points by name.
#pragma once

#include "session/client.h"

namespace table {

// ---- Messages (dispatcher) ---------------------------------------------------
// Type 1 for the own seat: one card to the local hand, one hidden card to
// each other position (OnDeal).
void DealMsg(session::Client& c, const protocol::Msg& msg);
// Type 2: the ace call opens for byte 6's seat (OnCallOpen).
void CallTurnMsg(session::Client& c, const protocol::Msg& msg);
// Type 3: a player answered the ace call (OnCallResult).
void CallAnswerMsg(session::Client& c, const protocol::Msg& msg);
// Type 6: a play or pass broadcast (OnPlay, with ShowPlay for a play).
void PlayMsg(session::Client& c, const protocol::Msg& msg);

void OnDeal(session::Client& c, const protocol::Msg& msg);
void OnCallOpen(session::Client& c, const protocol::Msg& msg);
void OnCallResult(session::Client& c, const protocol::Msg& msg);
void OnPlay(session::Client& c, const protocol::Msg& msg);
void ShowPlay(session::Client& c, const protocol::Msg& msg);

// ---- Local operations ----------------------------------------------------------
// The leading suggestion: raises the lowest group of equal cards of 5..A by
// 20 pixels (the lowest card when the hand holds none).
void HintLead(session::Client& c);
// Plays the raised cards: classifies them, refuses with ChuPai, offers the
// reading choice, or sends the play (message 7) and moves the cards.
void PlaySelected(session::Client& c);
// Plays reading k of the last classification with the raised cards (the
// choice of frmSelect and a single reading both end here). Returns false
// when the raised cards cannot fill the reading (nothing is sent then).
bool PlayReading(session::Client& c, int k);
// The pass button Operation(2) pressed (the main tick's time-out uses it).
void PressPass(session::Client& c);
// The decline button jiaoPai(1) pressed (the call clock's time-out).
void PressDecline(session::Client& c);

// Widget events.
void Operation_Click(session::Client& c, int index);
void jiaoPai_Click(session::Client& c, int index);
void jiaoPai_MouseMove(session::Client& c, int index);
void Operation_MouseMove(session::Client& c, int index);
// Moving over the table area restores the buttons' normal pictures.
void ResetPlayButtonHover(session::Client& c);
// Hover pictures of the general buttons AnNiu(0..8) and of the strip's two
// quick-reply buttons (which = 1 or 2).
void AnNiu_MouseMove(session::Client& c, int index);
void imgword_MouseMove(session::Client& c, int which);
// Moving over the bottom bar restores the general, play and call buttons.
void imgDilan_MouseMove(session::Client& c);
// Moving over the room strip restores Bank, imgword1 and imgword2.
void imgLocation_MouseMove(session::Client& c);
void cardImage0_MouseDown(session::Client& c, int index, int button);
void Pic1_MouseDown(session::Client& c, int button);
void Pic2_MouseDown(session::Client& c, int button);
// The start button AnNiu(2); other indexes belong to their own subsystems.
void AnNiu_Click(session::Client& c, int index);
// End of the previous-trick view.
void Timerformer_Timer(session::Client& c);

// Installs the handlers of the card widgets, the operation, call and start
// buttons and the previous-trick timer.
void WirePlay(session::Client& c);

}  // namespace table
