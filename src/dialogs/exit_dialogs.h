// The two dialogs that end a stay at the table: the exit dialog frmExit
// (leave or stay) and the notice frmOtherExit (back to the lobby or stay),
// and the leave routine behind them.
#pragma once

#include <string>

#include "state/client.h"

namespace dialogs {

// Installs the handlers and design pictures of both dialogs.
void WireExitDialogs(state::Client& c);

// The exit button AnNiu(8), the frame's close button and Escape on the
// canvas: setbankstate(2) while the plug-in is active, then frmExit is
// hidden when open, else centred, given its pictures and shown.
void ToggleExitDialog(state::Client& c);
// Message picture by game state: the warning Image_exit2 while a game runs
// and the local user plays in it, else the question Image_exit1; no
// background picture while the random seat change runs.
void frmExit_ChoosePictures(state::Client& c);
// pbCloseMe: leaves the table (the server told when connected) and hands
// back to the lobby; without a lobby window the program ends.
void LeaveTheTable(state::Client& c);
// Found lobby: the table minimised and the lobby restored. No lobby: the
// program ends.
void HandBackToLobby(state::Client& c);

// The one way to show a notice that ends the table for the player: the text
// into Label1, centred over the table as a topmost window, shown
// semi-transparent where the window system can.
void ShowOtherExit(state::Client& c, const std::string& text);
// imgOK: leave the table and hand back to the lobby.
void frmOtherExit_OK(state::Client& c);
// imgCancel: stay; the plug-in is shut down and the next start press leads
// back to the lobby (g_bQuit).
void frmOtherExit_Cancel(state::Client& c);

}  // namespace dialogs
