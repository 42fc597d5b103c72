// The reconnect dialog frmReconnect: the connection watch loads it hidden;
// its countdown ends at once and TimerCount then makes up to 21 attempts
// three seconds apart (session::Reconnect); when they run out, or the player
// cancels while the socket is down, the table is given up and handed back to
// the lobby.
#pragma once

#include "state/client.h"

namespace dialogs {

using state::Client;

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

}  // namespace dialogs
