// The reconnect dialog frmReconnect. The connection watch of the main tick
// loads it hidden when a lost connection may be re-established; its
// countdown and attempts belong to the reconnection issue.
#pragma once

#include "platform/loop.h"
#include "platform/ui/form.h"

namespace dialogs {

struct FrmReconnectForm {
  explicit FrmReconnectForm(platform::Loop& loop);
  platform::ui::Form form{"frmReconnect"};
  platform::ui::Label* lbReconnect = nullptr;
  platform::ui::Label* lbTime = nullptr;
  platform::ui::Image* pbReconnect = nullptr;
  platform::ui::Image* pbCancel = nullptr;
  platform::Timer TimerReconnect;
  platform::Timer TimerCount;
};

}  // namespace dialogs
