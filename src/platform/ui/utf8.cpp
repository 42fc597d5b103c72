/*
 * Splits UTF-8 text into characters, where a character is one well-formed sequence or, failing
 * that, one lone byte. SequenceLength decides each step; Boundaries, Length and Offset count by
 * it, and Decode turns the same steps into code points. Append goes the other way, encoding one
 * code point.
 */
#include "platform/ui/utf8.h"

namespace platform::ui::utf8 {
namespace {

// Length of the well-formed sequence starting at s[i], or 0 when invalid.
size_t SequenceLength(std::string_view s, size_t i) {
  auto b = static_cast<uint8_t>(s[i]);
  // The lead byte picks the length: 0xxxxxxx gives 1, 110xxxxx 2, 1110xxxx 3, 11110xxx 4; a
  // continuation byte or 0xF8 and up gives 0.
  size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
  // A sequence cut off by the end of the text is invalid.
  if (n == 0 || i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k)
    if ((static_cast<uint8_t>(s[i + k]) & 0xC0) != 0x80) return 0;
  return n;
}

}  // namespace

std::vector<size_t> Boundaries(std::string_view s) {
  std::vector<size_t> out;
  size_t i = 0;
  while (i < s.size()) {
    out.push_back(i);
    size_t n = SequenceLength(s, i);
    // An invalid byte advances by one, so each later byte is tried as a new start.
    i += n ? n : 1;
  }
  out.push_back(s.size());
  return out;
}

int Length(std::string_view s) {
  // Minus the end offset Boundaries adds; an empty string gives 0.
  return static_cast<int>(Boundaries(s).size()) - 1;
}

size_t Offset(std::string_view s, int index) {
  auto b = Boundaries(s);
  if (index <= 0) return 0;
  // "aé" has boundaries 0, 1, 3: index 1 gives 1, index 2 gives 3, and index 5 clamps to the size,
  // 3.
  if (index >= static_cast<int>(b.size())) return s.size();
  return b[index];
}

std::vector<uint32_t> Decode(std::string_view s) {
  std::vector<uint32_t> out;
  size_t i = 0;
  while (i < s.size()) {
    size_t n = SequenceLength(s, i);
    if (n == 0) {
      // Only the one bad byte is replaced; the next byte starts a new attempt.
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    auto b0 = static_cast<uint8_t>(s[i]);
    // The lead byte keeps its payload bits and each continuation byte adds six: C3 A9 gives (0x03
    // << 6) | 0x29 = 0xE9.
    uint32_t cp = n == 1 ? b0 : n == 2 ? (b0 & 0x1F) : n == 3 ? (b0 & 0x0F) : (b0 & 0x07);
    for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<uint8_t>(s[i + k]) & 0x3F);
    out.push_back(cp);
    i += n;
  }
  return out;
}

void Append(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    // Four bytes carry 21 bits: 3 in the lead byte and 6 in each of the others.
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool IsWide(uint32_t cp) {
  // Ranges drawn two cells wide: Hangul Jamo, the CJK blocks, Hangul syllables, compatibility
  // ideographs, vertical and full-width forms, and the supplementary ideograph planes.
  return (cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0xA4CF) || (cp >= 0xAC00 && cp <= 0xD7A3) ||
         (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
         (cp >= 0xFFE0 && cp <= 0xFFE6) || (cp >= 0x20000 && cp <= 0x3FFFD);
}

}  // namespace platform::ui::utf8
