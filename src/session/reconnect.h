// Keep-alive, and the reconnection after a lost connection: the connection
// watch loads frmReconnect hidden; its countdown ends at once and TimerCount
// then makes up to 21 attempts three seconds apart, each rewriting the login
// into the reconnect message (type 28) and connecting again, directly or
// through the proxy. The server answers with type 29.
#pragma once

#include "session/client.h"

namespace session {

// TimerKeepAlive: queues the keep-alive message (type 24, byte 6 own seat).
void TimerKeepAlive_Timer(Client& c);

// The connection watch found the socket down: frmReconnect is loaded without
// being shown.
void LoadReconnectDialog(Client& c);
// Unloading the dialog stops its timers.
void UnloadReconnectDialog(Client& c);

// frmReconnect's handlers.
void frmReconnect_Form_Load(Client& c);
void TimerReconnect_Timer(Client& c);
void TimerCount_Timer(Client& c);
void pbReconnect_Click(Client& c);
void pbCancel_Click(Client& c);
// Wires the dialog's timers, buttons and load event (Client's constructor).
void WireReconnectDialog(Client& c);

// Turns `msg` (always the login message) into the reconnect message: type
// 28, the session token at 260-261, the game number little-endian at
// 268-271; then connects again. The main tick (direct) or the proxy
// negotiation writes it once connected.
void Reconnect(Client& c, Msg& msg);

}  // namespace session
