// Keep-alive and the reconnect dialog.
#pragma once

#include "session/client.h"

namespace session {

// TimerKeepAlive: queues the keep-alive message (type 24, byte 6 own seat).
void TimerKeepAlive_Timer(Client& c);
// The connection watch found the socket down: frmReconnect is loaded without
// being shown. Its countdown and attempts come with the reconnection issue;
// today loading it starts nothing.
void LoadReconnectDialog(Client& c);

}  // namespace session
