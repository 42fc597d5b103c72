// The reading-choice dialog frmSelect and the illegal-play notice ChuPai.
#pragma once

#include "state/client.h"

namespace dialogs {

// Opens the choice over the readings of the last classification
// (c.play.readings, more than one): one line per reading, page 1 shown,
// the table window disabled.
void OpenSelect(state::Client& c);
// frmSelect's load handler: centred and topmost; lbSelect(1..8) loaded and
// placed in two columns of the same place.
void frmSelect_Load(state::Client& c);
// The page switch, the cancel label and a reading line.
void lbNext_Click(state::Client& c);
void lbCancel_Click(state::Client& c);
void lbSelect_Click(state::Client& c, int k);
// Closes the choice (when open) and enables the table window again.
void CloseSelect(state::Client& c);

// Shows the notice "出牌非法" centred and topmost over the table window.
void ShowChuPai(state::Client& c);
void HideChuPai(state::Client& c);

// Installs the handlers of both dialogs.
void WireSelect(state::Client& c);

}  // namespace dialogs
