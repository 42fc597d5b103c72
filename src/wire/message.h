// The 272-byte message of the game protocol and checked readers for its
// fields. Every read is bounds-checked against the message: a field that
// would run past byte 271 yields what fits (or 0), never a read outside.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace protocol {

inline constexpr int kMsgLen = 272;
using Msg = std::array<uint8_t, kMsgLen>;

// Byte 3 is the type; bytes 260-261 carry the session token.
inline constexpr int kTypeByte = 3;
inline constexpr int kTokenByte = 260;

inline uint8_t Type(const Msg& m) {
  return m[kTypeByte];
}

// 32-bit little-endian.
uint32_t ReadU32LE(const Msg& m, int offset);
// 32-bit big-endian (the chat/prop marker at 236-239).
uint32_t ReadU32BE(const Msg& m, int offset);
// An 8-byte unsigned magnitude stored least significant byte first,
// accumulated in double precision from the most significant byte down.
double ReadAmountLE(const Msg& m, int offset);

// Byte string: one byte per character up to the first 0 byte or the end of
// the field, bytes unchanged (account names are compared byte for byte).
std::string ReadByteString(const Msg& m, int offset, int length);
// GBK string: up to the first 0 byte or the end of the field, converted to
// UTF-8 (a lead byte without its trail byte inside the field is dropped).
std::string ReadGbkString(const Msg& m, int offset, int length);

// True when every character of the text is a single byte (7-bit), the only
// texts the login fields can carry one byte per character.
bool IsSingleByteText(const std::string& text);

// Decimal text of a gold amount without separators or exponent.
std::string FormatAmount(double v);

}  // namespace protocol
