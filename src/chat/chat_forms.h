// The chat history window Talk and the quick-reply window huifu; the chat
// issue gives them their full design.
#pragma once

#include "platform/ui/form.h"

namespace chat {

struct TalkForm {
  TalkForm();
  platform::ui::Form form{"Talk"};
  platform::ui::TextBox* Text1 = nullptr;
};

struct HuifuForm {
  HuifuForm();
  platform::ui::Form form{"huifu"};
};

}  // namespace chat
