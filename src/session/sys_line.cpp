/*
 * Shows one line in a system list, clearing it first by default, and list & 1 maps any index to
 * list 0 or 1.
 */
#include "session/sys_line.h"

namespace session {

void SysLine(state::Client& c, int list, const std::string& text, bool clear) {
  platform::ui::ListBox* box = c.MainForm.Sysmsg[list & 1];
  if (clear) box->Clear();
  box->AddItem(text);
}

}  // namespace session
