// The table window's own mechanics: the painted frame with its close,
// minimise and drag controls, the restore handler, the boss key on the card
// canvases.
#pragma once

#include "state/client.h"

namespace table {

// Paints the nine pieces of Skin around the canvas and places the frame
// widgets (all in twips on the window).
void DrawWindowFrame(state::Client& c);
// Installs the handlers of the frame widgets and the window.
void WireFrame(state::Client& c);

// The window was resized to a state other than minimised (the first showing
// included): to the front, lobby minimised, the away state ended.
void Form_Resize(state::Client& c);
// Keys on the card canvas Pic1 (and F1 on the background canvas Pic2): Alt
// then C opens the chat history; the keyboard play keys; F1 is the boss key
// (away state, windows closed, table and lobby minimised), each step going on
// after a failed one; Escape acts as the exit button.
void Pic1_KeyDown(state::Client& c, int keyCode, int shift = 0);

}  // namespace table
