#include "rules/legality.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cards.h"
#include "rules/play.h"

namespace rules {
namespace {

using test::Card;
using test::Cards;
using test::Show;

// The table combination as the play broadcast leaves it: the cards as played
// (a wild card's entry is the rank it stands for * 256).
TableCombo Table(int type, std::vector<int32_t> entries) {
  TableCombo t;
  t.Set(type, entries);
  return t;
}
int32_t E(std::string_view card) {
  return SortKeyOf(Card(card));
}
int32_t WildFor(int rank) {
  return rank * 256;
}

struct VerdictCase {
  const char* name;
  TableCombo table;
  std::vector<CardCode> cards;
  bool allowed;
};

// The check the play applies: classify against the table type, then some
// reading must be allowed.
bool Verdict(const TableCombo& table, const std::vector<CardCode>& cards) {
  return FirstAllowedReading(Classify(table.type, cards), table) >= 0;
}

TEST(Legality, Table) {
  const TableCombo single10 = Table(kSingle, {E("10s")});
  const TableCombo straight5678 = Table(kStraight, {E("5s"), E("6s"), E("7h"), E("8d")});
  const TableCombo tripleQ = Table(kTriple, {E("Qs"), E("Qh"), E("Qd")});
  const TableCombo fourA = Table(kFour, {E("As"), E("Ah"), E("Ad"), E("Ac")});
  const TableCombo wildStraight = Table(kStraight, {WildFor(9), E("10h"), E("Jd")});
  const TableCombo pair2 = Table(kPair, {E("2s"), E("2h")});
  const TableCombo special = Table(11, {E("3s"), E("3h")});
  const std::vector<VerdictCase> cases = {
      {"single J on single 10", single10, Cards({"Jd"}), true},
      {"single 10 on single 10", single10, Cards({"10h"}), false},
      {"single 9 on single 10", single10, Cards({"9h"}), false},
      {"big joker on single 10", single10, Cards({"bj"}), true},
      {"pair of Js on single 10", single10, Cards({"Jd", "Js"}), false},
      {"triple of 5s on single 10", single10, Cards({"5d", "5s", "5h"}), true},
      {"four of 6s on single 10", single10, Cards({"6d", "6s", "6h", "6c"}), true},
      {"6-7-8-9 on 5-6-7-8", straight5678, Cards({"6d", "7s", "8h", "9c"}), true},
      {"6-7-8-9-10 on 5-6-7-8", straight5678, Cards({"6d", "7s", "8h", "9c", "10c"}), false},
      {"5-6-7-8 on 5-6-7-8", straight5678, Cards({"5d", "6d", "7d", "8s"}), false},
      {"wild 5-6-7-8 / 6-7-8-9 on 5-6-7-8", straight5678, Cards({"6d", "7s", "8h", "Ac*"}), true},
      {"triple of Ks on triple of Qs", tripleQ, Cards({"Kd", "Ks", "Kh"}), true},
      {"triple of Js on triple of Qs", tripleQ, Cards({"Jd", "Js", "Jh"}), false},
      {"four of 5s on triple of Qs", tripleQ, Cards({"5d", "5s", "5h", "5c"}), true},
      {"straight on triple of Qs", tripleQ, Cards({"8d", "9s", "10h"}), false},
      {"long straight on triple of Qs", tripleQ, Cards({"3d", "4s", "5h", "6c", "7h", "8s", "9d"}), false},
      {"four of Ks on four of As", fourA, Cards({"Kd", "Ks", "Kh", "Kc"}), false},
      {"triple of Ks on four of As", fourA, Cards({"Kd", "Ks", "Kh"}), false},
      {"big joker on four of As", fourA, Cards({"bj"}), false},
      {"triple of 3s leading", TableCombo{}, Cards({"3d", "3s", "3h"}), true},
      {"single 3 leading", TableCombo{}, Cards({"3d"}), true},
      {"unrecognised leading", TableCombo{}, Cards({"3d", "5h"}), false},
      {"10-J-Q on wild 9-10-J", wildStraight, Cards({"10d", "Js", "Qh"}), true},
      {"9-10-J on wild 9-10-J", wildStraight, Cards({"9d", "10s", "Jh"}), false},
      {"pair of jokers is no pair", pair2, Cards({"sj", "bj"}), false},
      {"four on a special play", special, Cards({"Kd", "Ks", "Kh", "Kc"}), false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Verdict(c.table, c.cards), c.allowed) << c.name << ": " << Show(c.cards);
}

TEST(CanBeat, SameTypeNeedsSameCountAndHigherFirstRank) {
  const int16_t six[] = {6, 7, 8};
  const int32_t five[] = {5 * 256 + 8, 6 * 256 + 1, 7 * 256 + 2};
  EXPECT_TRUE(CanBeat(six, 3, kStraight, five, 3, kStraight));
  EXPECT_FALSE(CanBeat(six, 3, kStraight, five, 4, kStraight));
  EXPECT_FALSE(CanBeat(std::span(six).first(1), 1, kSingle, std::span(five).first(1), 1, kPair));
  // Types differ: only a triple or four, and only above the table's type.
  EXPECT_TRUE(CanBeat(six, 4, kFour, five, 3, kTriple));
  EXPECT_FALSE(CanBeat(six, 3, kTriple, five, 4, kFour));
  EXPECT_FALSE(CanBeat(six, 3, kStraight, five, 1, kSingle));
  EXPECT_FALSE(CanBeat(six, 4, kFour, five, 2, 12));
  // Nothing to compare: refused rather than read past the ranks.
  EXPECT_FALSE(CanBeat({}, 0, kSingle, five, 0, kSingle));
}

TEST(TableCombo, SetAndTrickReset) {
  TableCombo t;
  EXPECT_TRUE(t.Leading());
  const int32_t entries[] = {TableEntry(10 * 16 + 4, 9, 1), TableEntry(8, 10, 0), TableEntry(2, 11, 0)};
  EXPECT_EQ(entries[0], 10 * 256);  // wild 9 standing for 10: its suit is not kept
  EXPECT_EQ(entries[1], 10 * 256 + 8);
  EXPECT_EQ(TableEntry(0x38, 3, 2), 3 * 256 + 8);  // wild nibble 2 is an ordinary card
  t.Set(kStraight, entries);
  EXPECT_EQ(t.type, kStraight);
  EXPECT_EQ(t.count, 3);
  EXPECT_EQ(t.cards[1], 10 * 256 + 8);
  t.ResetTrick();
  EXPECT_TRUE(t.Leading());
  for (int s : {1, 9, 10}) EXPECT_TRUE(EndsTrick(s)) << s;
  for (int s : {0, 2, 8, 11}) EXPECT_FALSE(EndsTrick(s)) << s;
  // A count beyond the 27 entries keeps the count and the first 27 cards.
  std::vector<int32_t> many(40, 5 * 256 + 1);
  t.Set(kStraight, many);
  EXPECT_EQ(t.count, 40);
  EXPECT_EQ(t.cards[26], 5 * 256 + 1);
}

TEST(AceCall, Answers) {
  struct Case {
    int button;
    const char* lastDealt;
    AceCallAnswer want;
  };
  const Case cases[] = {
      {0, "As", {1, 14, 8}}, {0, "Ac", {1, 14, 2}},
      {0, "Ad", {1, 14, 1}},  // the client does not check the colour; the server does
      {0, "Kc", {1, 0, 0}},  {1, "As", {2, 0, 0}},
      {1, "Kc", {2, 0, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MakeAceCallAnswer(c.button, Card(c.lastDealt)), c.want) << c.button << " " << c.lastDealt;
  }
}

TEST(PlaySelection, CollectsOrdinaryThenWildAndSkipsOtherNibbles) {
  std::vector<CardCode> hand = Cards({"9c*", "7s", "Kd", "7h", "5d"});
  hand[4] = hand[4] | (2 << 16);  // wild nibble 2: not collected
  const Selection sel = SelectedCards(hand, Bit(0) | Bit(1) | Bit(3) | Bit(4) | Bit(20));
  ASSERT_EQ(sel.n, 3);
  EXPECT_EQ(sel.wild, 1);
  EXPECT_EQ(Show({sel.cards[0], sel.cards[1], sel.cards[2]}), "7s 7h 9c*");
  EXPECT_EQ(sel.handIndex[0], 1);
  EXPECT_EQ(sel.handIndex[2], 0);
}

TEST(PlaySelection, ArrangeFillsMissingRanksWithWildCards) {
  // 7s 7h and a wild 9 leading: a triple of 7s, the wild card standing for 7.
  std::vector<CardCode> hand = Cards({"9c*", "7s", "7h"});
  Selection sel = SelectedCards(hand, 0b111);
  Readings r = Classify(kNone, sel.Cards());
  PlayArrangement a = ArrangePlay(sel, r, 0);
  ASSERT_TRUE(a.ok);
  EXPECT_EQ(a.wildPlaced, 1);
  EXPECT_EQ(a.slot[0].sel, 0);
  EXPECT_EQ(a.slot[1].sel, 1);
  EXPECT_TRUE(a.slot[2].asWild);
  EXPECT_EQ(a.slot[2].sel, 2);
  EXPECT_EQ(a.slot[2].standsFor, 7);

  // A four read with the wild card's own rank places it as an ordinary card.
  sel = SelectedCards(Cards({"7s", "7h", "7d", "9c*"}), 0b1111);
  r = Classify(kNone, sel.Cards());
  a = ArrangePlay(sel, r, 0);
  ASSERT_TRUE(a.ok);
  EXPECT_EQ(a.wildPlaced, 0);
  EXPECT_FALSE(a.slot[3].asWild);
}

TEST(PlaySelection, ArrangeNeverUsesAWildCardTwice) {
  // 6-7-8-9 from 6, 8, a wild 7 and a wild K: the wild 7 fills the 7 by its
  // own rank, so the 9 must come from the wild K, not from the wild 7 again.
  Selection sel = SelectedCards(Cards({"6s", "7h*", "8d", "Kc*"}), 0b1111);
  ASSERT_EQ(Show({sel.cards[0], sel.cards[1], sel.cards[2], sel.cards[3]}), "6s 8d 7h* Kc*");
  Readings r = Classify(kNone, sel.Cards());
  ASSERT_EQ(r.num, 2);
  ASSERT_EQ(r.reading[1][kColRanks], 6);
  PlayArrangement a = ArrangePlay(sel, r, 1);
  ASSERT_TRUE(a.ok);
  EXPECT_EQ(a.slot[1].sel, 2);
  EXPECT_FALSE(a.slot[1].asWild);
  EXPECT_EQ(a.slot[3].sel, 3);
  EXPECT_TRUE(a.slot[3].asWild);
  EXPECT_EQ(a.slot[3].standsFor, 9);
  EXPECT_EQ(a.wildPlaced, 1);
}

}  // namespace
}  // namespace rules
