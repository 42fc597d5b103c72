/*
 * Reads integers, 8-byte amounts and byte or GBK text from a protocol message, and formats amounts
 * as decimal text; a numeric field that does not fit inside the message reads as 0.
 */
#include "wire/message.h"

#include <cmath>
#include <cstdio>
#include <span>

#include "platform/text.h"

namespace protocol {

namespace {
// Offset 270 with size 4 ends at 274, past kMsgLen 272, so the check fails.
bool InRange(int offset, int size) {
  return offset >= 0 && size >= 0 && offset + size <= kMsgLen;
}
}  // namespace

uint32_t ReadU32LE(const Msg& m, int offset) {
  if (!InRange(offset, 4)) return 0;
  return static_cast<uint32_t>(m[offset]) | static_cast<uint32_t>(m[offset + 1]) << 8 |
         static_cast<uint32_t>(m[offset + 2]) << 16 | static_cast<uint32_t>(m[offset + 3]) << 24;
}

uint32_t ReadU32BE(const Msg& m, int offset) {
  if (!InRange(offset, 4)) return 0;
  return static_cast<uint32_t>(m[offset]) << 24 | static_cast<uint32_t>(m[offset + 1]) << 16 |
         static_cast<uint32_t>(m[offset + 2]) << 8 | static_cast<uint32_t>(m[offset + 3]);
}

double ReadAmountLE(const Msg& m, int offset) {
  if (!InRange(offset, 8)) return 0;
  double v = 0;
  // Most significant byte first, times 256 per step; above 2^53 the low digits are lost.
  for (int i = 7; i >= 0; --i) v = v * 256 + m[offset + i];
  return v;
}

std::string ReadByteString(const Msg& m, int offset, int length) {
  // Empty for a negative offset or a non-positive length, before the platform reader is called.
  if (offset < 0 || length <= 0) return {};
  return platform::ReadByteField(std::span<const uint8_t>(m), static_cast<size_t>(offset),
                                 static_cast<size_t>(length));
}

std::string ReadGbkString(const Msg& m, int offset, int length) {
  if (offset < 0 || length <= 0) return {};
  return platform::ReadGbkField(std::span<const uint8_t>(m), static_cast<size_t>(offset),
                                static_cast<size_t>(length));
}

bool IsSingleByteText(const std::string& text) {
  for (unsigned char ch : text)
    if (ch >= 0x80) return false;
  return true;
}

std::string FormatAmount(double v) {
  if (!std::isfinite(v)) return "0";
  char buf[64];
  // %.0f of the truncated value never uses an exponent, so 1e20 prints all 21 digits.
  std::snprintf(buf, sizeof buf, "%.0f", std::trunc(v));
  std::string s = buf;
  // Truncating -0.5 gives -0.0, which %.0f prints as -0.
  if (s == "-0") s = "0";
  return s;
}

}  // namespace protocol
