// The table window's own mechanics: the painted frame with its close,
// minimise and drag controls, the restore handler, the boss key on the card
// canvas and the exit button's toggle of frmExit.
#pragma once

#include "session/client.h"

namespace table {

// Paints the nine pieces of Skin around the canvas and places the frame
// widgets (all in twips on the window).
void DrawWindowFrame(session::Client& c);
// Installs the handlers of the frame widgets and the window.
void WireFrame(session::Client& c);

// The window was resized to a state other than minimised (the first showing
// included): to the front, lobby minimised, the away state ended.
void Form_Resize(session::Client& c);
// F1 on the card canvas: the boss key (away state, windows hidden, table and
// lobby minimised); each step goes on after a failed one.
void Pic1_KeyDown(session::Client& c, int keyCode, int shift = 0);
// AnNiu(8), ImgClose(0) and Escape: hide frmExit when open, else centre and
// show it. Its pictures by game state come with the exit dialogs issue.
void ToggleExitDialog(session::Client& c);

}  // namespace table
