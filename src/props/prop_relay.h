// The relay between the table and the prop plug-in: the items it queues
// (caption, system text, a message for the server, a click or a key on the
// table), the prop caption LbProp with its time-out on TimerProp, the two-line
// system text, the bank icon and the wealth-doubling tooltip.
#pragma once

#include <optional>
#include <string>

#include "state/client.h"

namespace props {

// Fetches the queued items (CheckSendBuff, then GetSendBuff per item) and
// carries each out by its kind; runs while the plug-in has started and the
// state is at least 1. A failed call ends this tick's fetch, never the tick.
void RunQueuedItems(state::Client& c);

// The number at the start of a text, rounded to the nearest 16-bit integer
// (halves to even); nullopt without a number or outside 16 bits.
std::optional<int16_t> TextNumber(const std::string& text);

// A line of system text: into the history Talk.Text1 (wrapped, scrolled to
// the last line), then its first 45 characters onto the two-line ticker.
void ShowSysText(state::Client& c, const std::string& text);
// Appends a text to the history, wrapped at 44 columns, last line at the top.
void AppendHistory(state::Client& c, const std::string& text);

// TimerProp's tick: the chest count-up when it runs, else the caption
// time-out.
void TimerProp_Timer(state::Client& c);

// The table's handlers of this subsystem: TimerProp, the bank icon, the
// wealth tooltip, Cash(i) hovering as the head of position i. Called once
// the layout has loaded the widget arrays.
void WireProps(state::Client& c);


void Bank_MouseMove(state::Client& c);
void Bank_Click(state::Client& c);
void Wealth_MouseMove(state::Client& c);

}  // namespace props
