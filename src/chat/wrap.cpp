#include "chat/wrap.h"

#include "platform/text.h"

namespace chat {
namespace {

// Byte length of the UTF-8 character starting at text[i] (1 for a malformed
// byte, so every byte belongs to exactly one character).
size_t CharLen(std::string_view text, size_t i) {
  const auto b = static_cast<unsigned char>(text[i]);
  size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
  if (i + n > text.size()) return 1;
  for (size_t k = 1; k < n; ++k) {
    if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 1;
  }
  return n;
}

}  // namespace

std::vector<std::string> WrapLines(std::string_view text, int width) {
  if (auto nul = text.find('\0'); nul != std::string_view::npos) text = text.substr(0, nul);
  // Character boundaries: chars[k] is the byte offset of character k + 1.
  std::vector<size_t> offs;
  for (size_t i = 0; i < text.size(); i += CharLen(text, i)) offs.push_back(i);
  offs.push_back(text.size());
  const size_t n = offs.size() - 1;
  std::vector<std::string> lines;
  if (n == 0) return lines;
  // Characters counted from 1; piece(a, b) = characters a..b inclusive.
  auto piece = [&](size_t a, size_t b) { return std::string(text.substr(offs[a - 1], offs[b] - offs[a - 1])); };
  int cols = 0;
  size_t start = 1;
  for (size_t i = 1; i <= n; ++i) {
    if (i == n || cols >= width) {
      if (start == 1) {
        lines.push_back(piece(start, i));
        start = i + 1;
      } else if (i == n) {
        lines.push_back(" " + piece(start, n));
        start = i;
      } else {
        lines.push_back(" " + (i > start ? piece(start, i - 1) : std::string()));
        start = i;
      }
      cols = 0;
    }
    cols += platform::DisplayWidth(text.substr(offs[i - 1], offs[i] - offs[i - 1]));
  }
  return lines;
}

void WrapToList(platform::ui::ListBox& list, std::string_view text, int width) {
  for (auto& line : WrapLines(text, width)) list.AddItem(std::move(line));
}

void PushTicker(state::Client& c, const std::string& line) {
  auto& s0 = *c.MainForm.Sysmsg[0];
  auto& s1 = *c.MainForm.Sysmsg[1];
  auto put = [](platform::ui::ListBox& box, std::string text) {
    box.Clear();
    box.AddItem(std::move(text));
  };
  // Element 1 holds the newest line: the new one goes under it. A table
  // removal empties element 0 only, and the line left in element 1 is then
  // the older one.
  if (s1.ListCount() == 0) {
    put(s0.ListCount() == 0 ? s0 : s1, line);
  } else {
    put(s0, s1.List(0));
    put(s1, line);
  }
}

}  // namespace chat
