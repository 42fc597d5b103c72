// 272-byte protocol messages built readably in tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/text.h"
#include "protocol/message.h"

namespace testing_client {

using protocol::Msg;

inline Msg Make(uint8_t type, uint8_t seat = 0) {
  Msg m{};
  m[3] = type;
  m[6] = seat;
  return m;
}

inline void PutBytes(Msg& m, int offset, const std::string& bytes) {
  for (size_t i = 0; i < bytes.size() && offset + i < m.size(); ++i) m[offset + i] = static_cast<uint8_t>(bytes[i]);
}
inline void PutGbk(Msg& m, int offset, int size, const std::string& utf8) {
  platform::WriteGbkField(std::span<uint8_t>(m.data() + offset, size), utf8);
}
inline void PutU32LE(Msg& m, int offset, uint32_t v) {
  for (int i = 0; i < 4; ++i) m[offset + i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void PutU32BE(Msg& m, int offset, uint32_t v) {
  for (int i = 0; i < 4; ++i) m[offset + i] = static_cast<uint8_t>(v >> (8 * (3 - i)));
}
inline void PutU64LE(Msg& m, int offset, uint64_t v) {
  for (int i = 0; i < 8; ++i) m[offset + i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void PutToken(Msg& m, uint8_t a, uint8_t b) {
  m[260] = a;
  m[261] = b;
}

// Type 18 login reply.
inline Msg LoginReply(uint8_t verdict, uint8_t turnSeconds = 15, const std::string& ad = "") {
  Msg m = Make(18);
  m[15] = verdict;
  m[11] = turnSeconds;
  PutBytes(m, 16, ad);
  return m;
}

// Type 20 player information.
struct Player {
  uint8_t ownSeat = 1;  // byte 6
  uint8_t seat = 1;     // byte 226
  std::string account = "alice";
  std::string nickname = "Alice";
  std::string face = "m1";
  uint8_t sex = 1;
  std::string group = "群";
  std::string level = "新手";
  uint64_t gold = 1000;
  uint32_t wealth = 0;
  bool ready = false;
  bool noPlugin = false;
  uint32_t wins = 3, losses = 2;

  Msg Build() const {
    Msg m = Make(20, ownSeat);
    PutGbk(m, 16, 32, nickname);
    PutBytes(m, 48, face);
    m[64] = sex;
    PutGbk(m, 72, 8, "title");
    PutU64LE(m, 96, gold);
    PutGbk(m, 112, 16, level);
    PutU32LE(m, 160, wins);
    PutU32LE(m, 164, losses);
    PutBytes(m, 168, account);
    PutGbk(m, 184, 24, group);
    m[208] = ready ? 1 : 0;
    m[226] = seat;
    PutU32LE(m, 234, wealth);
    m[255] = noPlugin ? 1 : 0;
    return m;
  }
};

inline Msg PlayerLeft(const std::string& account, uint8_t readyTen = 0) {
  Msg m = Make(21);
  PutBytes(m, 16, account);
  m[11] = readyTen;
  return m;
}

inline Msg Gold(bool other, bool negative, uint64_t amount, const std::string& account = "") {
  Msg m = Make(other ? 92 : 91);
  m[16] = negative ? 1 : 0;
  PutU64LE(m, 17, amount);
  if (other) PutGbk(m, 25, 17, account);
  return m;
}

inline std::vector<uint8_t> Bytes(const Msg& m) { return {m.begin(), m.end()}; }

}  // namespace testing_client
