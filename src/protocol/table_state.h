// The table state shared by every subsystem lives in the Client; this is the
// reset run before every new game.
#pragma once

#include "state/client.h"

namespace protocol {

// The reset before a new game: hands and table cards hidden, play buttons and
// clocks hidden, card-play tables emptied, anchors set, g_bNewGame set.
void ClearTable(state::Client& c);

}  // namespace protocol
