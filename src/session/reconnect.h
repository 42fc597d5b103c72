// Keep-alive, and one reconnection attempt after a lost connection: the
// login rewritten into the reconnect message (type 28) and a new connection,
// directly or through the proxy. The server answers with type 29. The
// attempts are paced by the reconnect dialog (dialogs/reconnect_dialog.h).
#pragma once

#include "state/client.h"

namespace session {

using state::Client;
using protocol::Msg;

// TimerKeepAlive: queues the keep-alive message (type 24, byte 6 own seat).
void TimerKeepAlive_Timer(Client& c);

// Turns `msg` (always the login message) into the reconnect message: type
// 28, the session token at 260-261, the game number little-endian at
// 268-271; then connects again. The main tick (direct) or the proxy
// negotiation writes it once connected.
void Reconnect(Client& c, Msg& msg);

}  // namespace session
