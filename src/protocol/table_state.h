// The table state shared by every subsystem lives in the Client; this is the
// reset run before every new game.
#pragma once

#include "session/client.h"

namespace protocol {

// The reset before a new game: hands and table cards hidden, play buttons and
// clocks hidden, card-play tables emptied, anchors set, g_bNewGame set.
void ClearTable(session::Client& c);

// Adds one line to system message list i (0 or 1), after clearing it when
// `clear` is set.
void SysLine(session::Client& c, int list, const std::string& text, bool clear = true);

}  // namespace protocol
