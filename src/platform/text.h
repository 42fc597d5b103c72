// Texts at the edges: the system's ANSI code page is GBK (code page 936);
// code works in UTF-8. Fixed message fields hold zero-terminated byte
// strings or GBK strings.
//
// Conversions never fail: GBK bytes that map to nothing become U+FFFD, and
// characters GBK cannot hold (or malformed UTF-8) become "?", as the system's
// own conversion writes its default character.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace platform {

std::string GbkToUtf8(std::string_view gbk);
std::string Utf8ToGbk(std::string_view utf8);

// The bytes of field [offset, offset + size) of `msg` up to the first zero
// byte, unchanged (a byte string: one byte per character). The field is cut
// to what `msg` holds.
std::string ReadByteField(std::span<const uint8_t> msg, size_t offset, size_t size);
// The same field read as a GBK string, returned in UTF-8. A lead byte
// (0x81-0xFE) takes the next byte as its trail; a lead byte whose trail
// would be the field's end or a zero byte ends the text with U+FFFD.
std::string ReadGbkField(std::span<const uint8_t> msg, size_t offset, size_t size);

// Writes `utf8` in GBK into `field`, at most field.size() bytes and never
// half a double-byte character; the rest of the field is set to zero.
// Returns the number of text bytes written.
size_t WriteGbkField(std::span<uint8_t> field, std::string_view utf8);
// Writes the bytes of `bytes` unchanged (a byte string), cut to the field,
// zero-filling the rest. Returns the number written.
size_t WriteByteField(std::span<uint8_t> field, std::string_view bytes);

// Display width in columns: 2 for a character that takes two bytes in GBK,
// 1 for any other (including characters GBK cannot hold, shown as "?").
int DisplayWidth(std::string_view utf8);
// Number of characters (code points) in a UTF-8 text; a malformed byte
// counts as one.
int CharCount(std::string_view utf8);
// The first n characters of a UTF-8 text.
std::string FirstChars(std::string_view utf8, int n);

}  // namespace platform
