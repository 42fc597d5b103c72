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

// The reading choice: one label per reading (element 0 designed, 1-8
// loaded by the dialog's load handler), the page switch and cancel.
struct FrmSelectForm {
  FrmSelectForm();
  ui::Form form{"frmSelect"};
  std::array<ui::Label*, 9> lbSelect{};
  ui::Label* lbNext = nullptr;
  ui::Label* lbCancel = nullptr;
};

// The illegal-play notice: its picture and the label that closes it.
struct ChuPaiForm {
  ChuPaiForm();
  ui::Form form{"ChuPai"};
  ui::Image* Image1 = nullptr;
  ui::Label* Label1 = nullptr;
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
