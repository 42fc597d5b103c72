// 272-byte protocol messages built readably in tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/text.h"
#include "wire/message.h"

namespace testing_client {

using protocol::Msg;

// Every message starts all zero, so any field a builder leaves alone reads as zero. The type goes
// in byte 3 and the seat in byte 6.
inline Msg Make(uint8_t type, uint8_t seat = 0) {
  Msg m{};
  m[3] = type;
  m[6] = seat;
  return m;
}

// Copies raw bytes with no terminator and no conversion. It stops at the end of the string or of
// the message, whichever comes first, and the zeros from Make end shorter text.
inline void PutBytes(Msg& m, int offset, const std::string& bytes) {
  for (size_t i = 0; i < bytes.size() && offset + i < m.size(); ++i) m[offset + i] = static_cast<uint8_t>(bytes[i]);
}
inline void PutGbk(Msg& m, int offset, int size, const std::string& utf8) {
  // WriteGbkField gets a span of exactly size bytes at offset, so offset plus size must stay
  // inside the message.
  platform::WriteGbkField(std::span<uint8_t>(m.data() + offset, size), utf8);
}
inline void PutU32LE(Msg& m, int offset, uint32_t v) {
  // The lowest byte goes first: 0x01020304 at offset 8 gives bytes 8-11 = 04 03 02 01. There is no
  // bounds check, so offset+4 must fit.
  for (int i = 0; i < 4; ++i) m[offset + i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void PutU32BE(Msg& m, int offset, uint32_t v) {
  // The highest byte goes first: the same value gives 01 02 03 04.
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
  // The seat stays 0 from Make. The advert is raw bytes starting at 16.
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
  std::string voice1 = {}, voice2 = {};

  Msg Build() const {
    // ownSeat fills byte 6 through Make, and seat goes in byte 226; the two can differ.
    Msg m = Make(20, ownSeat);
    PutGbk(m, 16, 32, nickname);
    PutBytes(m, 48, face);
    m[64] = sex;
    // The title field always holds the literal text "title".
    PutGbk(m, 72, 8, "title");
    PutU64LE(m, 96, gold);
    PutGbk(m, 112, 16, level);
    PutU32LE(m, 160, wins);
    PutU32LE(m, 164, losses);
    PutBytes(m, 168, account);
    PutGbk(m, 184, 24, group);
    m[208] = ready ? 1 : 0;
    PutBytes(m, 210, voice1);
    PutBytes(m, 218, voice2);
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
  // Type 92 is for another player and carries the account at 25; type 91 has no account. Byte 16
  // holds the sign and the unsigned amount follows it.
  Msg m = Make(other ? 92 : 91);
  m[16] = negative ? 1 : 0;
  PutU64LE(m, 17, amount);
  if (other) PutGbk(m, 25, 17, account);
  return m;
}

// Type 9 result record of one player (four per game).
struct Result {
  uint8_t seat = 1;             // byte 6
  int32_t stake = 100;          // bytes 8-11, big-endian (read from the first record)
  uint8_t currency = 0;         // byte 15: 1 = gold bars
  std::vector<uint32_t> cards{};  // byte 16 count, cards from byte 17 (at most 11 fit)
  int cardCount = -1;           // byte 16 when not the number of cards
  uint8_t rank = 0;             // byte 60
  uint8_t showCards = 0;        // byte 61 (亮牌)
  uint8_t result = 0;           // byte 62: 1 win, 2 loss
  uint64_t total = 0;           // bytes 63-70
  uint64_t final = 0;           // bytes 71-78
  uint8_t level = 0;            // byte 79
  uint8_t oneAgainstThree = 0;  // byte 80
  uint8_t catchTwo = 0;         // byte 82
  uint8_t ace1 = 0, ace2 = 0;   // bytes 83, 84
  uint8_t draw = 0;             // byte 85
  uint64_t subtotal = 0;        // bytes 103-110
  uint8_t subtotalSign = 0;     // byte 111
  std::string banner{};         // bytes 116-135, GBK
  uint8_t capped = 0;           // byte 156

  Msg Build() const {
    Msg m = Make(9, seat);
    PutU32BE(m, 8, static_cast<uint32_t>(stake));
    m[15] = currency;
    // A cardCount of zero or more replaces the real count, for example 12 with only two cards
    // written.
    m[16] = static_cast<uint8_t>(cardCount >= 0 ? cardCount : static_cast<int>(cards.size()));
    // Cards go in four-byte slots from 17. j = 10 gives 17+40+4 = 61 and is written; j = 11 gives
    // 65 and stops the loop, so at most eleven cards are written.
    for (size_t j = 0; j < cards.size() && 17 + 4 * j + 4 <= 61; ++j)
      PutU32LE(m, 17 + 4 * static_cast<int>(j), cards[j]);
    m[60] = rank;
    m[61] = showCards;
    m[62] = result;
    PutU64LE(m, 63, total);
    PutU64LE(m, 71, final);
    m[79] = level;
    m[80] = oneAgainstThree;
    m[82] = catchTwo;
    m[83] = ace1;
    m[84] = ace2;
    m[85] = draw;
    PutU64LE(m, 103, subtotal);
    m[111] = subtotalSign;
    // An empty banner leaves bytes 116-135 zero and WriteGbkField is not called.
    if (!banner.empty()) PutGbk(m, 116, 20, banner);
    m[156] = capped;
    return m;
  }
};

// Copies the whole message into a byte vector.
inline std::vector<uint8_t> Bytes(const Msg& m) { return {m.begin(), m.end()}; }

}  // namespace testing_client
