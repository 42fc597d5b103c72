// Entry points of the card play (deal, ace call and play messages, and the
// local player's operations) that the dispatcher and the main tick call by
// name. The card-play issue builds them; what each does today is said below.
#pragma once

#include "session/client.h"

namespace table {

// Type 1 for the own seat: the deal of one card. Today it only counts the
// dealt card into every position's cardNum (one card to the addressee and a
// hidden one to each other player); building and drawing the hand comes with
// the card-play issue.
void DealMsg(session::Client& c, const protocol::Msg& msg);
// Types 2, 3 and 6. Today they do nothing: the call turn, its answer and the
// play broadcast are handled by the card-play issue.
void CallTurnMsg(session::Client& c, const protocol::Msg& msg);
void CallAnswerMsg(session::Client& c, const protocol::Msg& msg);
void PlayMsg(session::Client& c, const protocol::Msg& msg);

// Turn time-out operations of the main tick. Today they do nothing beyond
// what is said: the hint search and the play are the card-play issue's.
void HintLead(session::Client& c);
void PlaySelected(session::Client& c);
// The pass button Operation(2): clears g_nTimeouts (as the press does); the
// pass message itself comes with the card-play issue.
void PressPass(session::Client& c);
// The decline button jiaoPai(1) at the end of the call clock: hides both call
// buttons and stops the call clock; the call message comes with the
// card-play issue.
void PressDecline(session::Client& c);

}  // namespace table
