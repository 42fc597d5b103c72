// The small windows of the table: exit and notice dialogs, the reading
// choice, the illegal-play notice, settings, rules and the player
// information window, each with the widgets of its design. Sizes and
// positions are pixels of the window.
#pragma once

#include <array>

#include "platform/ui/form.h"

namespace dialogs {

namespace ui = platform::ui;

// The exit dialog: the question (Image_exit1) or the warning for leaving a
// running game (Image_exit2), leave (pbCloseMe) and stay (pbCancel). A
// button's Tag is "1" while it shows its hover picture.
struct FrmExitForm {
  FrmExitForm();
  ui::Form form{"frmExit"};
  ui::Image* Image_exit1 = nullptr;
  ui::Image* Image_exit2 = nullptr;
  ui::Image* pbCloseMe = nullptr;
  ui::Image* pbCancel = nullptr;
};

// The notice shown when the table ends for the player (removal, server
// notice, lost connection): the text, back to the lobby (imgOK) and stay
// (imgCancel).
struct FrmOtherExitForm {
  FrmOtherExitForm();
  ui::Form form{"frmOtherExit"};
  ui::Label* Label1 = nullptr;
  ui::Image* imgOK = nullptr;
  ui::Image* imgCancel = nullptr;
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

// The settings window: one switch button per sound switch and the table
// background (Command2, element 0 designed, 1-3 loaded on load), confirm
// and cancel (Command1). pending(i): switch i changed since the window was
// last confirmed or cancelled.
struct VosSetForm {
  VosSetForm();
  ui::Form form{"VosSet"};
  std::array<ui::Image*, 4> Command2{};
  std::array<ui::Image*, 2> Command1{};
  std::array<bool, 4> pending{};
};

// The rules window: the text (Label2) and the close button (Tag "1" while
// hovered).
struct RuleForm {
  RuleForm();
  ui::Form form{"rule"};
  ui::Label* Label2 = nullptr;
  ui::Image* Image_close = nullptr;
};

// The player card shown over an avatar: nine values (Inf(0..8)) beside the
// field names of the design picture.
struct InformationForm {
  InformationForm();
  ui::Form form{"Information"};
  std::array<ui::Label*, 9> Inf{};
};

}  // namespace dialogs
