// UTF-8 helpers for the text widgets: positions in text boxes count
// characters (code points), the text itself is UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::ui::utf8 {

// Byte offsets where each code point starts, plus the end offset. Invalid
// bytes count as one character each, so every byte belongs to a character.
std::vector<size_t> Boundaries(std::string_view s);
int Length(std::string_view s);
// Byte offset of character `index` (clamped to the text).
size_t Offset(std::string_view s, int index);
// Decodes the code points (invalid bytes give U+FFFD).
std::vector<uint32_t> Decode(std::string_view s);
void Append(std::string& out, uint32_t cp);
// East Asian wide characters (CJK, full-width forms).
bool IsWide(uint32_t cp);

}  // namespace platform::ui::utf8
