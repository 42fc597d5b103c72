// Messages of the card play, readable in tests: the deal of one card and the
// play broadcast, and a sample ten-card hand with a wild 9.
#pragma once

#include <cstdint>
#include <vector>

#include "rules/card.h"
#include "support/msg_builders.h"

namespace testing_client {

inline constexpr int D = rules::kDiamonds, C = rules::kClubs, H = rules::kHearts, S = rules::kSpades;

// Type 1 to seat 1: the next dealt card of game 42.
inline Msg DealCard(rules::CardCode code, uint32_t game = 42) {
  Msg m = Make(1, 1);
  PutU32LE(m, 16, static_cast<uint32_t>(code));
  PutU32LE(m, 268, game);
  return m;
}

// One card of a play broadcast: a wild card carries the rank it stands for.
struct Played {
  int rank;
  int suit;
  bool wild = false;
  int standsFor = 0;
  int id = 0;
};

// Type 6: actor and next are seat masks.
inline Msg PlayBroadcast(uint8_t actor, uint8_t next, uint8_t status, const std::vector<Played>& cards = {},
                         uint8_t type = 0, uint32_t multiple = 1, uint8_t seconds = 15) {
  Msg m = Make(6, actor);
  m[11] = next;
  m[15] = status;
  m[17] = static_cast<uint8_t>(cards.size());
  m[18] = type;
  for (size_t k = 0; k < cards.size() && 23 + 4 * k < 68; ++k) {
    const Played& p = cards[k];
    m[20 + 4 * k] = static_cast<uint8_t>(p.suit | (p.wild ? p.standsFor << 4 : 0));
    m[21 + 4 * k] = static_cast<uint8_t>(p.rank);
    m[22 + 4 * k] = p.wild ? 1 : 0;
    m[23 + 4 * k] = static_cast<uint8_t>(p.id);
  }
  PutU32BE(m, 68, multiple);
  m[255] = seconds;
  return m;
}

// 3♦ 4♣ 7♠ 5♦ 7♥ wild 9♥ J♠ Q♥ K♣ 2♦, in deal order.
inline const std::vector<rules::CardCode> kHand = {
    rules::MakeCard(3, D, false, 1),  rules::MakeCard(4, C, false, 2),  rules::MakeCard(7, S, false, 5),
    rules::MakeCard(5, D, false, 3),  rules::MakeCard(7, H, false, 6),  rules::MakeCard(9, H, true, 0x2A),
    rules::MakeCard(11, S, false, 7), rules::MakeCard(12, H, false, 8), rules::MakeCard(13, C, false, 9),
    rules::MakeCard(15, D, false, 10)};

}  // namespace testing_client
