#include "forms/dialog_forms.h"

namespace dialogs {

namespace {
// An image button of the dialogs: its pictures are stretched to the designed
// size, and it starts with Tag "0" (normal picture).
ui::Image* DialogButton(ui::Form& form, const char* name, int left, int top, int width, int height,
                        int index = -1) {
  ui::Image* b = form.Create<ui::Image>(name, index);
  b->SetStretch(true);
  b->Move(left, top, width, height);
  b->SetTag("0");
  b->SetMousePointer(ui::MousePointer::Hand);
  return b;
}
}  // namespace

// 300 x 150 below a 28-pixel title strip; the message pictures sit centred
// above the two buttons.
FrmExitForm::FrmExitForm() {
  form.SetCaption("frmExit");
  form.SetBorderless(true);
  form.Move(0, 0, 300, 150);
  Image_exit1 = form.Create<ui::Image>("Image_exit1");
  Image_exit1->Move(52, 45, 195, 36);
  Image_exit2 = form.Create<ui::Image>("Image_exit2");
  Image_exit2->Move(7, 40, 286, 44);
  Image_exit2->SetVisible(false);
  pbCloseMe = DialogButton(form, "pbCloseMe", 60, 103, 65, 30);
  pbCancel = DialogButton(form, "pbCancel", 175, 103, 65, 30);
}

FrmOtherExitForm::FrmOtherExitForm() {
  form.SetCaption("frmOtherExit");
  form.SetBorderless(true);
  form.Move(0, 0, 320, 170);
  Label1 = form.Create<ui::Label>("Label1");
  Label1->Move(16, 42, 288, 70);
  Label1->SetWordWrap(true);
  Label1->SetTransparent(true);
  Label1->SetFontSize(10);
  Label1->SetForeColor(ui::Rgb(110, 40, 20));
  imgOK = DialogButton(form, "imgOK", 70, 125, 70, 30);
  imgCancel = DialogButton(form, "imgCancel", 180, 125, 70, 30);
}

FrmSelectForm::FrmSelectForm() {
  form.SetCaption("frmSelect");
  form.Move(0, 0, 260, 200);
  form.SetBorderless(true);
  lbSelect[0] = form.Create<ui::Label>("lbSelect", 0);
  // One row (1.2 x 22) below the 28-pixel title strip: with nine readings
  // the second page starts a row higher than the first and must still sit
  // below the title.
  lbSelect[0]->Move(40, 56, 180, 22);
  lbSelect[0]->SetFontSize(12);
  lbSelect[0]->SetTransparent(true);
  lbSelect[0]->SetAlignment(ui::Alignment::Center);
  lbSelect[0]->SetMousePointer(ui::MousePointer::Hand);
  lbNext = form.Create<ui::Label>("lbNext");
  lbNext->Move(30, 165, 80, 20);
  lbNext->SetCaption("下一页");
  lbCancel = form.Create<ui::Label>("lbCancel");
  lbCancel->Move(150, 165, 80, 20);
  lbCancel->SetCaption("取 消");
  for (ui::Label* l : {lbNext, lbCancel}) {
    l->SetTransparent(true);
    l->SetAlignment(ui::Alignment::Center);
    l->SetMousePointer(ui::MousePointer::Hand);
  }
}

ChuPaiForm::ChuPaiForm() {
  form.SetCaption("出牌非法");
  form.Move(0, 0, 220, 64);
  form.SetBorderless(true);
  Image1 = form.Create<ui::Image>("Image1");
  Image1->Move(0, 0, 220, 64);
  Label1 = form.Create<ui::Label>("Label1");
  Label1->Move(0, 0, 220, 64);
  Label1->SetTransparent(true);
}
// 220 x 280; the switch names are part of the design picture, left of the
// Command2 buttons.
VosSetForm::VosSetForm() {
  form.SetCaption("VosSet");
  form.SetBorderless(true);
  form.Move(0, 0, 220, 280);
  Command2[0] = DialogButton(form, "Command2", 128, 57, 65, 30, 0);
  Command1[0] = DialogButton(form, "Command1", 28, 234, 65, 30, 0);
  Command1[1] = DialogButton(form, "Command1", 28 + static_cast<int>(1.4 * 65), 234, 65, 30, 1);
}

// The text shown when the program folder holds no rules file.
inline constexpr const char* kRuleDesignText =
    "四人对局：持梅花A与黑桃A的玩家为一方，其余玩家为另一方，先出完牌的一方获胜。";

RuleForm::RuleForm() {
  form.SetCaption("rule");
  form.SetBorderless(true);
  form.Move(0, 0, 420, 360);
  Label2 = form.Create<ui::Label>("Label2");
  Label2->Move(14, 36, 392, 316);
  Label2->SetWordWrap(true);
  Label2->SetTransparent(true);
  Label2->SetForeColor(ui::Rgb(70, 40, 20));
  Label2->SetCaption(kRuleDesignText);
  Image_close = form.Create<ui::Image>("Image_close");
  Image_close->Move(420 - 26 - 8, 6, 26, 16);
  Image_close->SetTag("0");
  Image_close->SetMousePointer(ui::MousePointer::Hand);
}

// 180 x 220: nine rows of 22 pixels; the field names stand in the design
// picture at the left, the values start at 70.
InformationForm::InformationForm() {
  form.SetCaption("Information");
  form.SetBorderless(true);
  form.Move(0, 0, 180, 220);
  for (int i = 0; i < 9; ++i) {
    Inf[i] = form.Create<ui::Label>("Inf", i);
    Inf[i]->Move(70, 10 + 22 * i, 100, 20);
    Inf[i]->SetFontSize(12);
    Inf[i]->SetTransparent(true);
    Inf[i]->SetAutoSize(true);
    Inf[i]->SetForeColor(ui::Rgb(70, 40, 20));
  }
}

}  // namespace dialogs
