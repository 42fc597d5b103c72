#include "server/engine/scoring.h"

#include <gtest/gtest.h>

namespace {

using server::GameIsOver;
using server::Score;
using server::ScoreInput;

ScoreInput Base() {
  ScoreInput in;
  in.stake = 100;
  in.cap = 6400;
  in.multiple = 1;
  in.blackSide = {false, true, false, true};  // seats 1 and 3 hold the black aces
  in.rank = {1, 3, 4, 2};
  in.gold = {100000, 100000, 100000, 100000};
  return in;
}

uint64_t Gains(const server::ScoreResult& r, bool win, bool finals) {
  uint64_t sum = 0;
  for (const auto& s : r.seat)
    if (s.win == win) sum += finals ? s.final : s.total;
  return sum;
}

struct MultCase {
  const char* name;
  uint64_t multiple;
  bool shown;
  std::array<bool, 4> black;
  std::array<int, 4> rank;
  uint32_t wealth;
  uint64_t expectLoserTotal;  // what a loser of the larger side pays (one against three: each of the three)
  int show, one3, catch2;
  bool capped;
};

TEST(ServerScoring, EachMultiplierAndTheCap) {
  const MultCase cases[] = {
      // Plain 2v2 win of the non-black pair (first and fourth place).
      {"plain", 1, false, {false, true, false, true}, {1, 2, 4, 3}, 0, 100, 0, 0, 0, false},
      // The game's multiple (fours, special plays, shown aces) scales the stake.
      {"multiple", 8, false, {false, true, false, true}, {1, 2, 4, 3}, 0, 800, 0, 0, 0, false},
      // 亮牌: a shown ace doubles on top of the multiple.
      {"show", 2, true, {false, true, false, true}, {1, 2, 4, 3}, 0, 400, 2, 0, 0, false},
      // 捉两家: the winning pair took first and second.
      {"catch two", 1, false, {false, true, false, true}, {1, 3, 2, 4}, 0, 200, 0, 0, 2, false},
      // 一打三: the lone player exchanges three times the stake.
      {"one against three", 1, false, {false, true, false, false}, {2, 1, 3, 4}, 0, 100, 0, 3, 0, false},
      // Cap: 100 x 128 x 2 (show) = 25600 is held at 6400.
      {"cap", 128, true, {false, true, false, true}, {1, 2, 4, 3}, 0, 6400, 2, 0, 0, true},
      // Wealth doubling multiplies the capped subtotal.
      {"wealth", 1, false, {false, true, false, true}, {1, 2, 4, 3}, 3, 300, 0, 0, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScoreInput in = Base();
    in.multiple = c.multiple;
    in.aceShown = c.shown;
    in.blackSide = c.black;
    in.rank = c.rank;
    in.wealth = c.wealth;
    auto r = Score(in);
    int loser = -1;
    for (int s = 0; s < 4; ++s) {
      EXPECT_EQ(r.seat[s].showMul, c.show);
      EXPECT_EQ(r.seat[s].oneVsThreeMul, c.one3);
      EXPECT_EQ(r.seat[s].catchTwoMul, c.catch2);
      EXPECT_EQ(r.seat[s].capped, c.capped);
      if (!r.seat[s].win && (loser < 0 || !in.blackSide[s] || !r.oneVsThree)) loser = s;
    }
    ASSERT_GE(loser, 0);
    if (r.oneVsThree && in.blackSide[loser]) {
      EXPECT_EQ(r.seat[loser].total, 3 * c.expectLoserTotal);
    } else {
      EXPECT_EQ(r.seat[loser].total, c.expectLoserTotal);
    }
    // What winners gain equals what losers pay, before and after the floor.
    EXPECT_EQ(Gains(r, true, false), Gains(r, false, false));
    EXPECT_EQ(Gains(r, true, true), Gains(r, false, true));
    if (c.wealth) {
      EXPECT_EQ(r.seat[loser].subtotal * c.wealth, r.seat[loser].total);
    }
  }
}

TEST(ServerScoring, OneAgainstThreeBothWays) {
  ScoreInput in = Base();
  in.blackSide = {false, false, true, false};
  in.rank = {2, 3, 1, 4};  // the lone player goes out first and wins
  auto r = Score(in);
  EXPECT_TRUE(r.oneVsThree);
  EXPECT_TRUE(r.seat[2].win);
  EXPECT_EQ(r.seat[2].total, 300u);
  EXPECT_EQ(r.seat[2].final, 300u);
  for (int s : {0, 1, 3}) EXPECT_EQ(r.seat[s].final, 100u);
  in.rank = {1, 3, 2, 4};  // one of the three goes out first: the three win
  r = Score(in);
  EXPECT_FALSE(r.seat[2].win);
  EXPECT_EQ(r.seat[2].final, 300u);
  for (int s : {0, 1, 3}) EXPECT_EQ(r.seat[s].final, 100u);
}

TEST(ServerScoring, GoldFloorLimitsPaymentsAndGains) {
  ScoreInput in = Base();  // seats 1 and 3 lose 100 each
  in.gold = {5000, 30, 5000, 0};
  auto r = Score(in);
  EXPECT_EQ(r.seat[1].total, 100u);
  EXPECT_EQ(r.seat[1].final, 30u);
  EXPECT_EQ(r.seat[1].goldAfter, 0u);
  EXPECT_EQ(r.seat[3].final, 0u);
  EXPECT_EQ(r.seat[3].goldAfter, 0u);
  // 30 paid in all, shared by the two winners.
  EXPECT_EQ(r.seat[0].final + r.seat[2].final, 30u);
  EXPECT_EQ(r.seat[0].final, 15u);
  EXPECT_EQ(r.seat[0].goldAfter, 5015u);
  // An odd amount: the remainder goes to the first winner in seat order.
  in.gold = {5000, 31, 5000, 0};
  r = Score(in);
  EXPECT_EQ(r.seat[0].final, 16u);
  EXPECT_EQ(r.seat[2].final, 15u);
}

TEST(ServerScoring, HugeMultipleSaturatesInsteadOfWrapping) {
  ScoreInput in = Base();
  in.cap = 0;
  in.multiple = uint64_t{1} << 62;
  in.aceShown = true;
  auto r = Score(in);
  EXPECT_EQ(r.seat[1].total, UINT64_MAX);
  EXPECT_EQ(r.seat[1].final, 100000u);
}

TEST(ServerScoring, GameEndRule) {
  struct Case {
    std::array<bool, 4> black;
    std::array<bool, 4> out;
    int first;
    bool over;
  };
  const Case cases[] = {
      {{false, true, false, true}, {false, false, false, false}, -1, false},  // nobody out
      {{false, true, false, true}, {true, false, false, false}, 0, false},    // partner 2 still holds
      {{false, true, false, true}, {true, false, true, false}, 0, true},      // the pair is out
      {{false, true, false, true}, {true, true, false, false}, 0, false},     // 1st and 2nd split
      {{false, true, false, true}, {true, true, false, true}, 0, true},       // one player left
      {{false, false, true, false}, {false, false, true, false}, 2, true},    // lone player first
      {{false, false, true, false}, {true, false, false, false}, 0, false},   // the three need all out
      {{false, false, true, false}, {true, true, false, true}, 0, true},      // all three out
      {{false, false, true, false}, {true, false, true, false}, 0, false},    // lone player out, not first
  };
  for (const auto& c : cases) EXPECT_EQ(GameIsOver(c.black, c.out, c.first), c.over);
}

TEST(ServerScoring, Levels) {
  EXPECT_EQ(server::LevelForWins(0), 1);
  EXPECT_EQ(server::LevelForWins(4), 1);
  EXPECT_EQ(server::LevelForWins(5), 2);
  EXPECT_EQ(server::LevelForWins(194), 39);
  EXPECT_EQ(server::LevelForWins(195), 40);
  EXPECT_EQ(server::LevelForWins(100000), 40);
}

}  // namespace
