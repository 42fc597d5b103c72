/*
 * Card-play handlers. The deal message adds one to each seat record's card count. Pass clears the
 * time-out counter. Decline hides and disables both call buttons and stops the call clock.
 */
#include "table/play.h"

namespace table {

void DealMsg(session::Client& c, const protocol::Msg&) {
  // Counts never pass 14, the same limit the keyboard code uses for hand size.
  for (auto& rec : c.custom)
    if (rec.cardNum < 14) ++rec.cardNum;
}

void CallTurnMsg(session::Client&, const protocol::Msg&) {}
void CallAnswerMsg(session::Client&, const protocol::Msg&) {}
void PlayMsg(session::Client&, const protocol::Msg&) {}

void HintLead(session::Client&) {}
void PlaySelected(session::Client&) {}

void PressPass(session::Client& c) { c.g_nTimeouts = 0; }

void PressDecline(session::Client& c) {
  for (auto* b : c.MainForm.jiaoPai) {
    b->SetVisible(false);
    b->SetEnabled(false);
  }
  c.g_bCallClock = false;
}

}  // namespace table
