// The reading-choice dialog frmSelect and the illegal-play notice ChuPai.
#pragma once

#include "session/client.h"

namespace dialogs {

// Opens the choice over the readings of the last classification
// (c.play.readings, more than one): one line per reading, page 1 shown,
// the table window disabled.
void OpenSelect(session::Client& c);
// frmSelect's load handler: centred and topmost; lbSelect(1..8) loaded and
// placed in two columns of the same place.
void frmSelect_Load(session::Client& c);
// The page switch, the cancel label and a reading line.
void lbNext_Click(session::Client& c);
void lbCancel_Click(session::Client& c);
void lbSelect_Click(session::Client& c, int k);
// Closes the choice (when open) and enables the table window again.
void CloseSelect(session::Client& c);

// Shows the notice "出牌非法" centred and topmost over the table window.
void ShowChuPai(session::Client& c);
void HideChuPai(session::Client& c);

// Installs the handlers of both dialogs.
void WireSelect(session::Client& c);

}  // namespace dialogs
