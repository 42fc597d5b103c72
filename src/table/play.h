// The card play: the deal, ace-call and play messages, and the local
// player's card operations (selection, the six operation buttons, the two
// call buttons, the start button). The dispatcher and the main tick call the
// entry points by name.
#pragma once

#include "state/client.h"

namespace table {

// ---- Messages (dispatcher) ---------------------------------------------------
// Type 1 for the own seat: one card to the local hand, one hidden card to
// each other position (OnDeal).
void DealMsg(state::Client& c, const protocol::Msg& msg);
// Type 2: the ace call opens for byte 6's seat (OnCallOpen).
void CallTurnMsg(state::Client& c, const protocol::Msg& msg);
// Type 3: a player answered the ace call (OnCallResult).
void CallAnswerMsg(state::Client& c, const protocol::Msg& msg);
// Type 6: a play or pass broadcast (OnPlay, with ShowPlay for a play).
void PlayMsg(state::Client& c, const protocol::Msg& msg);

void OnDeal(state::Client& c, const protocol::Msg& msg);
void OnCallOpen(state::Client& c, const protocol::Msg& msg);
void OnCallResult(state::Client& c, const protocol::Msg& msg);
void OnPlay(state::Client& c, const protocol::Msg& msg);
void ShowPlay(state::Client& c, const protocol::Msg& msg);

// ---- Local operations ----------------------------------------------------------
// The leading suggestion: raises the lowest group of equal cards of 5..A by
// 20 pixels (the lowest card when the hand holds none).
void HintLead(state::Client& c);
// Plays the raised cards: classifies them, refuses with ChuPai, offers the
// reading choice, or sends the play (message 7) and moves the cards.
void PlaySelected(state::Client& c);
// Plays reading k of the last classification with the raised cards (the
// choice of frmSelect and a single reading both end here). Returns false
// when the raised cards cannot fill the reading (nothing is sent then).
bool PlayReading(state::Client& c, int k);
// The pass button Operation(2) pressed (the main tick's time-out uses it).
void PressPass(state::Client& c);
// The decline button jiaoPai(1) pressed (the call clock's time-out).
void PressDecline(state::Client& c);

// Widget events.
void Operation_Click(state::Client& c, int index);
void jiaoPai_Click(state::Client& c, int index);
void jiaoPai_MouseMove(state::Client& c, int index);
void Operation_MouseMove(state::Client& c, int index);
// Moving over the table area restores the buttons' normal pictures.
void ResetPlayButtonHover(state::Client& c);
// Hover pictures of the general buttons AnNiu(0..8) and of the strip's two
// quick-reply buttons (which = 1 or 2).
void AnNiu_MouseMove(state::Client& c, int index);
void imgword_MouseMove(state::Client& c, int which);
// Moving over the bottom bar restores the general, play and call buttons.
void imgDilan_MouseMove(state::Client& c);
// Moving over the room strip restores Bank, imgword1 and imgword2.
void imgLocation_MouseMove(state::Client& c);
void cardImage0_MouseDown(state::Client& c, int index, int button);
void Pic1_MouseDown(state::Client& c, int button);
void Pic2_MouseDown(state::Client& c, int button);
// The start button AnNiu(2); other indexes belong to their own subsystems.
void AnNiu_Click(state::Client& c, int index);
// End of the previous-trick view.
void Timerformer_Timer(state::Client& c);

// Installs the handlers of the card widgets, the operation, call and start
// buttons and the previous-trick timer.
void WirePlay(state::Client& c);

}  // namespace table
