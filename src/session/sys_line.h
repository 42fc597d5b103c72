// The table's two system message lines (MainForm.Sysmsg): where the
// connection, the proxy and the table's own notices are shown.
#pragma once

#include <string>

#include "state/client.h"

namespace session {

// Adds one line to system message list i (0 or 1), after clearing it when
// `clear` is set.
void SysLine(state::Client& c, int list, const std::string& text, bool clear = true);

}  // namespace session
