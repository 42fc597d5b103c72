// The chat history window Talk and the quick-reply window huifu; the chat
// issue gives them their full design.
#pragma once

#include "platform/ui/form.h"

namespace chat {

struct TalkForm {
  TalkForm();
  platform::ui::Form form{"Talk"};
  // The chat history: one line per list entry (chat lines and system texts
  // are broken at 44 columns before they get here).
  platform::ui::ListBox* Text1 = nullptr;
};

struct HuifuForm {
  HuifuForm();
  platform::ui::Form form{"huifu"};
};

}  // namespace chat
