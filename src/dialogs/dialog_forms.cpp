#include "dialogs/dialog_forms.h"

namespace dialogs {

FrmExitForm::FrmExitForm() { form.SetCaption("frmExit"); }

FrmOtherExitForm::FrmOtherExitForm() {
  form.SetCaption("frmOtherExit");
  form.Move(0, 0, 360, 160);
  Label1 = form.Create<ui::Label>("Label1");
  Label1->Move(20, 30, 320, 60);
  Label1->SetWordWrap(true);
}

FrmSelectForm::FrmSelectForm() { form.SetCaption("frmSelect"); }
ChuPaiForm::ChuPaiForm() { form.SetCaption("ChuPai"); }
VosSetForm::VosSetForm() { form.SetCaption("VosSet"); }
RuleForm::RuleForm() { form.SetCaption("rule"); }

InformationForm::InformationForm() {
  form.SetCaption("Information");
  for (int i = 0; i < 9; ++i) Label1[i] = form.Create<ui::Label>("Label1", i);
}

}  // namespace dialogs
