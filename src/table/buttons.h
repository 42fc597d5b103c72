// The general buttons that open the table's small windows (settings,
// rules, exit) and the boss key AnNiu(4); the player card shown over an
// avatar; the window's and the chat box's function keys (the boss key F1,
// F1-F6 to the prop plug-in).
#pragma once

#include "state/client.h"

namespace table {

// AnNiu(3): the settings window, placed at the canvas's bottom-right corner.
void AnNiu3_Click(state::Client& c);
// AnNiu(4): the boss key as F1 in the window, then the table minimised and
// the record, settlement, chat history and settings windows hidden.
void AnNiu4_Click(state::Client& c);
// AnNiu(7): the rules window, modeless and owned by the table window.
void AnNiu7_Click(state::Client& c);

// The table window's key handler (it sees every key first): F1-F6 to the
// plug-in (F2-F6 only while the chat box has no focus), F1 the boss key.
void Form_KeyDown(state::Client& c, int keyCode);
// The chat box's key handler: F1-F6 to the plug-in; F1 the boss key, also
// closing the illegal-play notice and marking the away state as by key.
void Chat_KeyDown(state::Client& c, int keyCode);

// Installs the handlers of AnNiu(3), (4), (7), (8), the player panels'
// hover, the top bar and the key handlers. Runs after the layout pass.
void WireButtons(state::Client& c);

}  // namespace table
