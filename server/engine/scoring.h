// Scoring of one finished game: sides, multipliers, cap, wealth doubling and
// the gold floor. Pure; the table fills the result records from it.
#pragma once

#include <array>
#include <cstdint>

namespace server {

struct ScoreInput {
  int64_t stake = 100;              // room base stake B
  int64_t cap = 6400;               // room cap on the stake exchanged per player pair (0 = none)
  uint32_t wealth = 0;              // wealth-doubling factor; 0 = off
  uint64_t multiple = 1;            // the game's multiple as broadcast
  bool aceShown = false;            // 亮牌: some black ace was shown
  std::array<bool, 4> blackSide{};  // holders of the black aces
  std::array<int, 4> rank{};        // finishing ranks 1..4
  std::array<uint64_t, 4> gold{};   // gold before settling
};

struct SeatScore {
  bool win = false;
  int showMul = 0;        // byte 61: 2 when an ace was shown, else 0
  int oneVsThreeMul = 0;  // byte 80: 3 in a game of one against three, else 0
  int catchTwoMul = 0;    // byte 82: 2 when the winning pair took first and second, else 0
  bool capped = false;    // byte 156
  uint64_t subtotal = 0;  // before wealth doubling
  uint64_t total = 0;     // subtotal x wealth factor (or the subtotal without it)
  uint64_t final = 0;     // what actually moved after the gold floor
  uint64_t goldAfter = 0;
};

struct ScoreResult {
  std::array<SeatScore, 4> seat;
  bool oneVsThree = false;
  bool catchTwo = false;
  int winningSide = 0;  // 1: the black-ace side won, 0: the others
  uint64_t unit = 0;    // the stake exchanged per player pair, after the cap
};

// The side of the rank-1 player wins. See server/README.md for every rule.
ScoreResult Score(const ScoreInput& in);

// The game end rule, checked after every player who goes out: the side of
// the first player out wins, and the game ends as soon as every player of
// that side has gone out, or only one player still holds cards.
// firstOut: seat of the first player out, -1 while nobody is.
bool GameIsOver(const std::array<bool, 4>& blackSide, const std::array<bool, 4>& out, int firstOut);

// Level 1..40 from the number of games won.
int LevelForWins(int64_t wins);

}  // namespace server
