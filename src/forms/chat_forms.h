// The chat history window Talk and the quick-reply window huifu, as
// designed: borderless dialogs with a 28-pixel title strip (their design
// pictures carry the titles), a list below it and a close label Label1 on
// the strip.
#pragma once

#include "platform/ui/form.h"

namespace chat {

inline constexpr int kTalkWidth = 300;
inline constexpr int kTalkHeight = 200;
inline constexpr int kHuifuWidth = 240;
inline constexpr int kHuifuHeight = 220;

struct TalkForm {
  TalkForm();
  platform::ui::Form form{"Talk"};
  // The chat history: one line per list entry (chat lines and system texts
  // are broken at 44 columns before they get here).
  platform::ui::ListBox* Text1 = nullptr;
  // Hides the window.
  platform::ui::Label* Label1 = nullptr;
};

struct HuifuForm {
  HuifuForm();
  platform::ui::Form form{"huifu"};
  // The quick replies from chat.txt; a double-click sends one.
  platform::ui::ListBox* List1 = nullptr;
  // Hides the window.
  platform::ui::Label* Label1 = nullptr;
};

}  // namespace chat
