/*
 * Builds and reads the fixed-size protocol messages byte by byte, and converts text between UTF-8
 * and GBK with iconv. A message starts all zero with its type in byte 3. Integers go in and out
 * one byte at a time, in the byte order each helper names. Text fields are copied up to their
 * length with zero padding. Convert feeds iconv through a small buffer and turns each bad sequence
 * into '?', so a conversion never fails outright.
 */
#include "server/engine/wire.h"

#include <iconv.h>

#include <cerrno>

namespace server {

Msg NewMsg(uint8_t type) {
  Msg m{};
  m[3] = type;
  return m;
}

void PutU32LE(Msg& m, size_t off, uint32_t v) {
  // Byte i takes bits 8i to 8i+7, so 0x01020304 at off is stored as 04 03 02 01.
  for (int i = 0; i < 4; ++i) m[off + i] = static_cast<uint8_t>(v >> (8 * i));
}

void PutU32BE(Msg& m, size_t off, uint32_t v) {
  for (int i = 0; i < 4; ++i) m[off + i] = static_cast<uint8_t>(v >> (8 * (3 - i)));
}

void PutU64LE(Msg& m, size_t off, uint64_t v) {
  for (int i = 0; i < 8; ++i) m[off + i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t GetU32LE(const Msg& m, size_t off) {
  uint32_t v = 0;
  // Walks from the highest byte down, shifting each one in; bytes 01 00 00 00 read as 1.
  for (int i = 3; i >= 0; --i) v = (v << 8) | m[off + i];
  return v;
}

uint32_t GetU32BE(const Msg& m, size_t off) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = (v << 8) | m[off + i];
  return v;
}

uint64_t GetU64LE(const Msg& m, size_t off) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | m[off + i];
  return v;
}

void PutField(Msg& m, size_t off, size_t len, std::string_view bytes) {
  for (size_t i = 0; i < len; ++i) m[off + i] = i < bytes.size() ? static_cast<uint8_t>(bytes[i]) : 0;
}

std::string GetField(const Msg& m, size_t off, size_t len) {
  std::string s;
  // Stops at the first zero byte, so text with an embedded zero is cut there.
  for (size_t i = 0; i < len && m[off + i] != 0; ++i) s.push_back(static_cast<char>(m[off + i]));
  return s;
}

namespace {

std::string Convert(const char* to, const char* from, std::string_view in) {
  iconv_t cd = iconv_open(to, from);
  // When iconv cannot open this pair of encodings, the input comes back unconverted.
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(in);
  std::string out;
  char buf[256];
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  while (srcLeft > 0) {
    char* dst = buf;
    size_t dstLeft = sizeof buf;
    size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    out.append(buf, dst - buf);
    // E2BIG only means the 256-byte buffer filled; the bytes written are already appended, and the
    // loop calls iconv again with the rest.
    if (r == static_cast<size_t>(-1) && errno != E2BIG) {
      // An unconvertible or broken sequence: one '?' for the offending byte,
      // then go on. For UTF-8 input the whole sequence goes, but only as far
      // as its bytes continue it: a lead byte cut short must not take the
      // characters after it along.
      out.push_back('?');
      size_t skip = 1;
      if (std::string_view(from) == "UTF-8") {
        auto c = static_cast<unsigned char>(*src);
        // The lead byte gives the sequence length: 0xE4 gives 3, but the skip stops early at the
        // first byte that is not of the form 10xxxxxx.
        const size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        while (skip < len && skip < srcLeft && (static_cast<unsigned char>(src[skip]) & 0xC0) == 0x80) ++skip;
      }
      src += skip;
      srcLeft -= skip;
      // Resets the converter's shift state before carrying on after the skipped bytes.
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  iconv_close(cd);
  return out;
}

}  // namespace

std::string ToGbk(std::string_view utf8) {
  return Convert("GBK", "UTF-8", utf8);
}
std::string FromGbk(std::string_view gbk) {
  return Convert("UTF-8", "GBK", gbk);
}

std::string LevelTitle(int level) {
  static const char* const kDigits[] = {"", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
  if (level < 1) level = 1;
  // Levels are clamped to 1..40. Level 25 gives the digit for 2, the tens sign, then the digit for
  // 5; level 13 has no leading digit and starts with the tens sign.
  if (level > 40) level = 40;
  std::string n;
  int tens = level / 10, ones = level % 10;
  if (tens >= 2) n += kDigits[tens];
  if (tens >= 1) n += "十";
  n += kDigits[ones];
  return "第" + n + "级";
}

}  // namespace server
