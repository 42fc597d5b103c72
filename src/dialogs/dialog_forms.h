// The small windows of the table: exit and notice dialogs, the reading
// choice, the illegal-play notice, settings, rules and the player
// information window. Each holds the widgets the table's handlers use so
// far; the dialogs issue completes their designs.
#pragma once

#include <array>

#include "platform/ui/form.h"

namespace dialogs {

namespace ui = platform::ui;

struct FrmExitForm {
  FrmExitForm();
  ui::Form form{"frmExit"};
};

// The notice shown when the table ends for the player (removal, server
// notice, lost connection): one text.
struct FrmOtherExitForm {
  FrmOtherExitForm();
  ui::Form form{"frmOtherExit"};
  ui::Label* Label1 = nullptr;
};

struct FrmSelectForm {
  FrmSelectForm();
  ui::Form form{"frmSelect"};
};

struct ChuPaiForm {
  ChuPaiForm();
  ui::Form form{"ChuPai"};
};

struct VosSetForm {
  VosSetForm();
  ui::Form form{"VosSet"};
};

struct RuleForm {
  RuleForm();
  ui::Form form{"rule"};
};

struct InformationForm {
  InformationForm();
  ui::Form form{"Information"};
  std::array<ui::Label*, 9> Label1{};
};

}  // namespace dialogs
