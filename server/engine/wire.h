// The 272-byte message as the server builds and reads it, and the byte
// helpers every handler uses. Integers are little-endian unless a helper says
// big-endian; text fields are zero-padded and cut to their field.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "wire/seat_mask.h"

namespace server {

inline constexpr size_t kMsgSize = 272;
using Msg = std::array<uint8_t, kMsgSize>;

// Message types of the table protocol.
enum MsgType : uint8_t {
  kDeal = 1,
  kCallTurn = 2,
  kCall = 3,
  kPlayBroadcast = 6,
  kPlay = 7,
  kResult = 9,
  kTableNotice = 16,
  kLogin = 18,
  kChat = 19,
  kPlayerInfo = 20,
  kPlayerLeft = 21,
  kServerNotice = 22,
  kPlayerReady = 23,
  kKeepAlive = 24,
  kReconnect = 28,
  kReconnectReply = 29,
  kProp44 = 44,
  kProp45 = 45,
  kProp46 = 46,
  kOwnGold = 91,
  kOtherGold = 92,
};

// Seat masks travel as one bit 1, 2, 4, 8; seats are indexed 0-3 here.
constexpr uint8_t SeatMask(int seat) {
  return static_cast<uint8_t>(1u << seat);
}
// Seat index of a mask with exactly one of the low four bits set; -1
// otherwise: the client's own function, so both ends read a mask alike.
using protocol::SeatOfMask;

Msg NewMsg(uint8_t type);

void PutU32LE(Msg& m, size_t off, uint32_t v);
void PutU32BE(Msg& m, size_t off, uint32_t v);
void PutU64LE(Msg& m, size_t off, uint64_t v);
uint32_t GetU32LE(const Msg& m, size_t off);
uint32_t GetU32BE(const Msg& m, size_t off);
uint64_t GetU64LE(const Msg& m, size_t off);

// Writes `bytes` into the field [off, off+len), cut to the field, rest zero.
void PutField(Msg& m, size_t off, size_t len, std::string_view bytes);
// A byte string: up to the first zero byte or the end of the field.
std::string GetField(const Msg& m, size_t off, size_t len);

// UTF-8 to GBK for text fields the client reads as GBK; characters GBK
// cannot hold become '?'.
std::string ToGbk(std::string_view utf8);
// GBK to UTF-8 (for logging what clients send); undecodable bytes become '?'.
std::string FromGbk(std::string_view gbk);

// "第N级" for level 1..40 (the client's level titles), in UTF-8.
std::string LevelTitle(int level);

}  // namespace server
