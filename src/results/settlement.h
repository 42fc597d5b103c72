// The settlement of a game (ShowSettlement), run once per game after the
// fourth result record.
#pragma once

#include "session/client.h"

namespace results {

// Today it ends the settling state (so the departures held in the receive
// ring are handled), ends the game (g_bInGame) and settles the plug-in's end
// show (a deferred exit shuts it down now). Decoding the records, the
// settlement lines, the window, wealth and counters, the ready clock and the
// records file come with the settlement issue.
void ShowSettlement(session::Client& c);

}  // namespace results
