// Line breaking and the two-line ticker, shared by chat lines and the prop
// plug-in's system texts: both land in the history list Talk.Text1 and on
// the ticker Sysmsg(0..1) under the same rules.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/widgets.h"
#include "state/client.h"

namespace chat {

// The history and the ticker break lines at 44 columns.
inline constexpr int kWrapColumns = 44;

// The lines WrapToList adds for `text` (UTF-8), counting two columns for a
// character that takes two bytes in GBK. The text stops at its first NUL.
// The first line ends on the character that reaches `width` columns; every
// later line starts with one blank and ends before the character that would
// cross the width, and the last line always ends with the text's last
// character. With 60 single-byte characters: 45, then " " + 15.
std::vector<std::string> WrapLines(std::string_view text, int width);
// Adds WrapLines(text, width) to `list`, in order.
void WrapToList(platform::ui::ListBox& list, std::string_view text, int width = kWrapColumns);

// Puts one line on the two-line ticker: into Sysmsg(0) while it is empty,
// else into Sysmsg(1) while that is empty, else Sysmsg(0) takes the line of
// Sysmsg(1) and Sysmsg(1) the new one. Each element holds one line.
void PushTicker(state::Client& c, const std::string& line);

}  // namespace chat
