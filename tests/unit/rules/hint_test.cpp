#include "rules/hint.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cards.h"

namespace rules {
namespace {

using test::Card;
using test::Cards;
using test::Show;

TableCombo Table(int type, std::initializer_list<std::string_view> cards) {
  std::vector<int32_t> entries;
  for (auto c : cards) entries.push_back(SortKeyOf(Card(c)));
  TableCombo t;
  t.Set(type, entries);
  return t;
}

// The cards a mask raises, in hand order.
std::string Raised(const std::vector<CardCode>& hand, HandMask m) {
  std::vector<CardCode> out;
  for (size_t i = 0; i < hand.size(); ++i) {
    if (Has(m, static_cast<int>(i))) out.push_back(hand[i]);
  }
  return Show(out);
}

// A candidate written as its type and the ranks of its cards.
struct Cand {
  int type;
  std::vector<int> ranks;
  bool operator==(const Cand&) const = default;
};

std::vector<Cand> Candidates(const Hints& h) {
  std::vector<Cand> out;
  for (int k = 0; k < h.num; ++k) {
    Cand c{h.Type(k), {}};
    for (int col = kColRanks; col < kCols && h.hint[k][col] != 0; ++col) c.ranks.push_back(h.hint[k][col]);
    out.push_back(c);
  }
  return out;
}

std::string ShowCands(const std::vector<Cand>& cs) {
  std::string s;
  for (const auto& c : cs) {
    s += std::to_string(c.type) + ":";
    for (int r : c.ranks) s += " " + std::to_string(r);
    s += "; ";
  }
  return s;
}

struct FollowCase {
  const char* name;
  std::vector<CardCode> hand;
  TableCombo table;
  std::vector<Cand> candidates;
  std::vector<std::string> presses;  // cards raised by successive presses
};

TEST(HintFollow, Table) {
  const std::vector<FollowCase> cases = {
      {"single 9: singles from 10, then the triple",
       Cards({"Ks", "Kh", "Kd", "Qs", "10s", "10h", "7c"}),
       Table(kSingle, {"9s"}),
       {{1, {10}}, {1, {12}}, {1, {13}}, {5, {13, 13, 13}}},
       {"10s", "Qs", "Ks", "Ks Kh Kd", "10s"}},
      {"pair of 8s: the pair of Js made with a wild 6 is refused by the play, so not listed",
       Cards({"6c*", "Jd", "9s", "9h"}),
       Table(kPair, {"8s", "8h"}),
       {{2, {9, 9}}, {5, {9, 9, 9}}},
       {"9s 9h", "6c* 9s 9h", "9s 9h"}},
      {"after the deal the wild card sits in rank order, not at the left end",
       Cards({"Jd", "9s", "9h", "6c*"}),
       Table(kPair, {"8s", "8h"}),
       {{2, {9, 9}}, {5, {9, 9, 9}}},
       {"9s 9h", "9s 9h 6c*"}},
      {"a wild 2 alone is a single 2", Cards({"2h*", "Kd"}), Table(kSingle, {"Ac"}), {{1, {15}}}, {"2h*"}},
      {"two wild 2s are a pair of 2s, or make a triple of Ks",
       Cards({"2h*", "2c*", "Kd"}),
       Table(kPair, {"Ac", "Ad"}),
       {{2, {15, 15}}, {5, {13, 13, 13}}},
       {"2h* 2c*", "2h* 2c* Kd", "2h* 2c*"}},
      {"a wild J is kept to make the ace, the ordinary J is played as J",
       Cards({"Jc*", "Kd", "Qh", "Js", "3c"}),
       Table(kStraight, {"10s", "Jd", "Qd"}),
       {{3, {11, 12, 13}}, {3, {12, 13, 14}}},
       {"Kd Qh Js", "Jc* Kd Qh"}},
      {"four of As: nothing beats it",
       Cards({"Ks", "Kh", "Kd", "Kc", "bj"}),
       Table(kFour, {"As", "Ah", "Ad", "Ac"}),
       {},
       {"", ""}},
      {"straight 5-6-7: runs from 6, then triples, then fours",
       Cards({"Qs", "Qh", "Qd", "Qc", "9s", "8s", "7s", "6s"}),
       Table(kStraight, {"5s", "6h", "7h"}),
       {{3, {6, 7, 8}}, {3, {7, 8, 9}}, {5, {12, 12, 12}}, {6, {12, 12, 12, 12}}},
       {"8s 7s 6s", "9s 8s 7s", "Qs Qh Qd", "Qs Qh Qd Qc", "8s 7s 6s"}},
      {"triple of 7s: higher triples, then fours",
       Cards({"9s", "9h", "9d", "9c", "5s", "5h", "5d"}),
       Table(kTriple, {"7s", "7h", "7d"}),
       {{5, {9, 9, 9}}, {6, {9, 9, 9, 9}}},
       {"9s 9h 9d", "9s 9h 9d 9c"}},
      // Faults mended: 2s and jokers are scanned; nothing listed loses.
      {"single 2: only jokers and groups beat it",
       Cards({"bj", "2h", "As", "Kh", "7s", "7h", "7d"}),
       Table(kSingle, {"2s"}),
       {{1, {17}}, {5, {7, 7, 7}}},
       {"bj", "7s 7h 7d"}},
      {"single A: 2s and jokers answer it",
       Cards({"bj", "sj", "2h", "As", "Kh"}),
       Table(kSingle, {"Ac"}),
       {{1, {15}}, {1, {16}}, {1, {17}}},
       {"2h", "sj", "bj", "2h"}},
      {"pair of As: a pair of 2s answers it",
       Cards({"2s", "2h", "As", "Kh", "Kd"}),
       Table(kPair, {"Ac", "Ad"}),
       {{2, {15, 15}}},
       {"2s 2h"}},
      {"big joker: only groups",
       Cards({"sj", "2h", "8s", "8h", "8d"}),
       Table(kSingle, {"bj"}),
       {{5, {8, 8, 8}}},
       {"8s 8h 8d"}},
      {"single 3: lowest answers first",
       Cards({"4s", "3h", "2d"}),
       Table(kSingle, {"3s"}),
       {{1, {4}}, {1, {15}}},
       {"4s", "2d"}},
      {"straight 3-4-5: runs from 4",
       Cards({"7s", "6s", "5d", "4h"}),
       Table(kStraight, {"3s", "4d", "5h"}),
       {{3, {4, 5, 6}}, {3, {5, 6, 7}}},
       {"6s 5d 4h", "7s 6s 5d"}},
      {"pair run 3-3-4-4-5-5: pair runs from 4",
       Cards({"6s", "6h", "5s", "5d", "4h", "4c"}),
       Table(kPairRun, {"3s", "3h", "4s", "4d", "5h", "5c"}),
       {{4, {4, 4, 5, 5, 6, 6}}},
       {"6s 6h 5s 5d 4h 4c"}},
      {"wild straight on the table compares its stood-for rank",
       Cards({"Qs", "Jh", "10d", "9c"}),
       [] {
         TableCombo t;
         const int32_t e[] = {9 * 256, 10 * 256 + 4, 11 * 256 + 1};
         t.Set(kStraight, e);
         return t;
       }(),
       {{3, {10, 11, 12}}},
       {"Qs Jh 10d"}},
      {"special play on the table: nothing",
       Cards({"Ks", "Kh", "Kd", "Kc"}),
       Table(10, {"3s", "3h"}),
       {},
       {""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ": " + Show(c.hand));
    Hints h;
    HintFollow(h, c.hand, c.table);
    EXPECT_TRUE(h.ready);
    EXPECT_EQ(ShowCands(Candidates(h)), ShowCands(c.candidates));
    Hints pressed;
    for (size_t p = 0; p < c.presses.size(); ++p) {
      EXPECT_EQ(Raised(c.hand, HintPress(pressed, c.hand, c.table)), c.presses[p]) << "press " << p;
    }
  }
}

TEST(CountHand, WildJokersCountTwice) {
  // A wild joker counts as a wild card and under its own rank; other wild
  // cards only as wild cards; cards that are no card are not counted.
  std::vector<CardCode> hand = Cards({"sj*", "9c*", "9d", "bj"});
  hand.push_back(MakeCard(0, kSpades));
  const RankCounts counts = CountHand(hand);
  EXPECT_EQ(counts[0], 2);
  EXPECT_EQ(counts[kSmallJoker], 1);
  EXPECT_EQ(counts[9], 1);
  EXPECT_EQ(counts[kBigJoker], 1);
  // So a wild small joker answers a single 2 by itself.
  Hints h;
  HintFollow(h, Cards({"sj*", "3d"}), Table(kSingle, {"2c"}));
  ASSERT_EQ(h.num, 1);
  EXPECT_EQ(h.hint[0][kColRanks], kSmallJoker);
}

TEST(HintLead, LowestGroupOfFiveToAce) {
  struct Case {
    std::vector<CardCode> hand;
    std::string raised;
  };
  const Case cases[] = {
      {Cards({"As", "Ac", "Kc", "9h", "6s", "6d"}), "6s 6d"},
      {Cards({"2s", "Ks", "Kh", "Kd", "3d", "4c"}), "Ks Kh Kd"},
      {Cards({"Ac", "10d*", "9h"}), "9h"},
      {Cards({"Ac", "9h*", "9h"}), "9h* 9h"},  // a wild card counts by its own rank
      {Cards({"bj", "2s", "4h", "3d"}), ""},   // nothing from 5 to A: no suggestion
      {{}, ""},
      {Cards({"7s", "7h", "7d", "7c", "7s", "9d"}), "9d"},  // five of a rank are no group
  };
  for (const auto& c : cases) EXPECT_EQ(Raised(c.hand, HintLead(c.hand)), c.raised) << Show(c.hand);
}

TEST(HintScan, ListsEveryStartItCanMakeWithinCardRanks) {
  // A wild card alone never yields a candidate, and no start below 3 is
  // scanned even when asked for rank 0.
  RankCounts counts{};
  counts[0] = 2;
  counts[kTwo] = 1;
  Hints h;
  HintScan(h, kSingle, 1, 1, 1, 0, 17, counts, 3);
  ASSERT_EQ(h.num, 1);
  EXPECT_EQ(h.hint[0][kColRanks], kTwo);
  // Two wild cards make no three-card run alone; with a 5 they make three,
  // every rank of them (wild columns included) a card rank.
  HintScan(h, kStraight, 3, 1, 3, 0, 14, counts, 3);
  EXPECT_EQ(h.num, 1);
  counts[5] = 1;
  HintScan(h, kStraight, 3, 1, 3, 0, 14, counts, 3);
  ASSERT_EQ(h.num, 4);
  EXPECT_EQ(h.hint[1][kColRanks], 3);
  EXPECT_EQ(h.hint[1][kColWild], 3);
  EXPECT_EQ(h.hint[1][kColWild + 1], 4);
  EXPECT_EQ(h.hint[3][kColRanks], 5);
  for (int k = 0; k < h.num; ++k) {
    for (int col = 1; col < kCols; ++col) {
      const int v = h.hint[k][col];
      EXPECT_TRUE(v == 0 || IsCardRank(v)) << "candidate " << k << " col " << col << " = " << v;
    }
  }
  // Too few cards in the hand: nothing.
  Hints few;
  HintScan(few, kFour, 4, 4, 1, 5, 14, counts, 3);
  EXPECT_EQ(few.num, 0);
}

TEST(HintScan, StopsAtThirtyOneCandidates) {
  RankCounts counts{};
  for (int r = 3; r <= 17; ++r) counts[r] = 4;
  Hints h;
  HintScan(h, kSingle, 1, 1, 1, 3, 17, counts, 14);
  HintScan(h, kPair, 2, 2, 1, 3, 17, counts, 14);
  HintScan(h, kTriple, 3, 3, 1, 5, 14, counts, 14);
  EXPECT_EQ(h.num, Hints::kMax);
  EXPECT_EQ(h.Type(29), kPair);
  EXPECT_EQ(h.Type(30), kTriple);
}

TEST(CandidateCards, MissingCardsComeFromWildCards) {
  Hints h;
  h.num = 1;
  h.hint[0] = Row{kTriple, 9, 0, 0, 0, 9, 9, 9};
  struct Case {
    std::vector<CardCode> hand;
    std::string raised;
  };
  const Case cases[] = {
      // wild card at the left end, as the group arrangement puts it
      {Cards({"Kd*", "Jd", "9s", "9h"}), "Kd* 9s 9h"},
      // wild card in rank order, as the deal leaves it: the K is not raised
      {Cards({"Kd", "Jd", "9s", "9h", "6c*"}), "9s 9h 6c*"},
      // a wild 9 makes a 9 by its own rank after the ordinary 9
      {Cards({"9c*", "Kd*", "9s"}), "9c* Kd* 9s"},
      // nothing to make the missing cards with: fewer cards, never past the hand
      {Cards({"9s", "Kd"}), "9s"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Raised(c.hand, CandidateCards(c.hand, h, 0, 1)), c.raised) << Show(c.hand);
  const auto hand = Cards({"9s"});
  EXPECT_EQ(CandidateCards(hand, h, 5, 1), 0u);
  EXPECT_EQ(CandidateCards(hand, h, -1, 1), 0u);
}

}  // namespace
}  // namespace rules
