#include "chat/chat_forms.h"

namespace chat {

TalkForm::TalkForm() {
  form.SetCaption("Talk");
  Text1 = form.Create<platform::ui::TextBox>("Text1");
  Text1->SetMultiLine(true);
  Text1->SetLocked(true);
}

HuifuForm::HuifuForm() { form.SetCaption("huifu"); }

}  // namespace chat
