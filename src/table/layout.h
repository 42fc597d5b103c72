// The table layout: window and canvas size, the layout scale, and the
// one-time layout pass that loads, sizes, places and initialises every
// widget family of the table at design coordinates times the scale.
#pragma once

#include "state/client.h"

namespace table {

// The scale for a screen: 1.0 from 1024 x 768 up, else 0.78125.
float ScaleFor(platform::ui::Size screen);
// Window size, canvas size and layout scale from the screen size; draws the
// window frame when the screen is larger than the canvas in a direction.
void ChooseWindowSize(state::Client& c);

// Layout pass, step 1: the player panels; step 2: the play area.
void LayoutPanels(state::Client& c);
void LayoutPlayArea(state::Client& c);
// Both steps, back to back.
void LayoutTable(state::Client& c);

}  // namespace table
