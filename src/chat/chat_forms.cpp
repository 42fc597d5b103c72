/*
 * Gives Talk its caption and history list Text1, and huifu its caption.
 */
#include "chat/chat_forms.h"

namespace chat {

TalkForm::TalkForm() {
  form.SetCaption("Talk");
  Text1 = form.Create<platform::ui::ListBox>("Text1");
}

HuifuForm::HuifuForm() { form.SetCaption("huifu"); }

}  // namespace chat
