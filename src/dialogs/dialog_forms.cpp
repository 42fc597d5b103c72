/*
 * Builds the design layout of the table's small windows. Each constructor captions its form, sizes
 * it where the design fixes a size, and creates the labels and image that the handlers reach
 * through the struct's pointers. Control-array elements are created by name and index. Only
 * lbSelect(0) of the choice lines is made here; the select dialog's load handler adds elements 1-8
 * and places them from element 0.
 */
#include "dialogs/dialog_forms.h"

namespace dialogs {

FrmExitForm::FrmExitForm() { form.SetCaption("frmExit"); }

FrmOtherExitForm::FrmOtherExitForm() {
  form.SetCaption("frmOtherExit");
  // The 320-wide label at x 20 leaves a 20-pixel margin on each side of the 360-wide window (20 +
  // 320 + 20), and word wrap breaks a long notice inside its 60-pixel height.
  form.Move(0, 0, 360, 160);
  Label1 = form.Create<ui::Label>("Label1");
  Label1->Move(20, 30, 320, 60);
  Label1->SetWordWrap(true);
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
  // Both labels sit at y 165 with height 20, so they end at 185 inside the 200-high window. lbNext
  // spans x 30-110 and lbCancel x 150-230 of its 260-pixel width.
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
  // The picture and the transparent label both cover the whole 220 x 64 window, so a click
  // anywhere lands on Label1, whose click hides the notice.
  Image1->Move(0, 0, 220, 64);
  Label1 = form.Create<ui::Label>("Label1");
  Label1->Move(0, 0, 220, 64);
  Label1->SetTransparent(true);
}
VosSetForm::VosSetForm() { form.SetCaption("VosSet"); }
RuleForm::RuleForm() { form.SetCaption("rule"); }

InformationForm::InformationForm() {
  form.SetCaption("Information");
  // Creates nine elements with indexes 0 to 8, matching the array's size.
  for (int i = 0; i < 9; ++i) Label1[i] = form.Create<ui::Label>("Label1", i);
}

}  // namespace dialogs
