#include "rules/card.h"

#include <gtest/gtest.h>

#include "cards.h"

namespace rules {
namespace {

using test::Card;
using test::Cards;
using test::Show;

TEST(CardCode, DerivedValuesOfEveryByte) {
  // byte 0 = 8 (spades), byte 1 = 14 (ace), byte 2 = 1 (wild), byte 3 = 0x5A
  const CardCode c = 0x5A010E08;
  EXPECT_EQ(RankOf(c), 14);
  EXPECT_EQ(SuitBitOf(c), 8);
  EXPECT_EQ(SuitIndexOf(c), 3);
  EXPECT_TRUE(IsWild(c));
  EXPECT_EQ(SortKeyOf(c), 14 * 256 + 8);
  EXPECT_EQ(IdNibbleOf(c), 0xA);
  EXPECT_EQ(IdByteOf(c), 0x5A);
  EXPECT_EQ(MakeCard(kAce, kSpades, true, 0x5A), c);
  EXPECT_EQ(ClearWild(c), 0x5A000E08);
}

TEST(CardCode, RankIsASignedByteAndOnlyNibbleOneIsWild) {
  EXPECT_EQ(RankOf(0x0000FF01), -1);
  EXPECT_EQ(RankOf(0x00008001), -128);
  EXPECT_FALSE(IsWild(0x00020901));  // wild nibble 2: ordinary
  EXPECT_FALSE(IsWild(0x00100901));  // high nibble of byte 2 only: nibble 0
  EXPECT_TRUE(IsWild(0x00110901));
  // Suit index is the number of halvings down to 1; jokers carry 1 or 0.
  const int bits[] = {0, 1, 2, 4, 8};
  const int index[] = {0, 0, 1, 2, 3};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(SeatIndex(bits[i]), index[i]) << bits[i];
}

TEST(CardFace, JokersBackAndValidity) {
  EXPECT_EQ(FaceOf(Card("sj")), 16);
  EXPECT_EQ(FaceOf(Card("bj")), 17);
  EXPECT_EQ(FaceOf(MakeCard(kBigJoker, 0)), 17);
  EXPECT_EQ(FaceOf(Card("3d")), 3);
  EXPECT_EQ(FaceOf(Card("Ks")), 13 + 48);
  EXPECT_EQ(FaceOf(Card("2c")), 15 + 16);
  for (int face : {3, 15, 16, 17, 18, 19, 31, 35, 47, 51, 63}) EXPECT_TRUE(IsValidFace(face)) << face;
  for (int face : {0, 1, 2, 32, 33, 34, 48, 49, 50, 64, 65, 200, -13, -1})
    EXPECT_FALSE(IsValidFace(face)) << face;
  // A negative rank byte never makes a valid face.
  EXPECT_FALSE(IsValidFace(FaceOf(MakeCard(0xF3, kDiamonds))));
}

TEST(CardFace, RankNames) {
  const char* expected[] = {"3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K", "A", "2", "小王", "大王"};
  for (int r = 3; r <= 17; ++r) EXPECT_EQ(RankName(r), expected[r - 3]);
  for (int r : {-1, 0, 1, 2, 18, 255}) EXPECT_TRUE(RankName(r).empty()) << r;
}

TEST(HandOrder, SortHandHighestFirstSpadesFirst) {
  auto hand = Cards({"5d", "As", "10h", "Ac", "5s"});
  SortHand(hand);
  EXPECT_EQ(Show(hand), "As Ac 10h 5s 5d");

  auto all = Cards({"3d", "sj", "2h", "Kc", "bj", "Ad", "10s"});
  SortHand(all);
  EXPECT_EQ(Show(all), "bj sj 2h Ad Kc 10s 3d");
}

TEST(HandOrder, SortHandSortsOnlyTheGivenRange) {
  auto hand = Cards({"3d", "5d", "As", "4c"});
  SortHand(std::span(hand).subspan(1, 2));
  EXPECT_EQ(Show(hand), "3d As 5d 4c");
}

TEST(HandOrder, ByRankClearsWildOfFivesTensAndKings) {
  auto hand = Cards({"9c*", "Kh*", "5s*", "10d*", "As", "3c"});
  SortHandByRank(hand);
  EXPECT_EQ(Show(hand), "As Kh 10d 9c* 5s 3c");
}

TEST(HandOrder, ByGroupPutsWildCardsFirst) {
  // A wild 9 goes leftmost and stays wild; a wild king goes leftmost too and
  // then loses its wild flag, staying where it is.
  auto hand = Cards({"As", "9c*", "3c", "Kh*", "Qd"});
  SortHandByGroup(hand);
  EXPECT_EQ(Show(hand), "Kh 9c* As Qd 3c");
}

TEST(HandOrder, ByGroupMovesFoursOfOneColourAndJokerPairsFirst) {
  // Only a second deck gives four black or four red cards of a rank, or two
  // black jokers of each kind (jokers carrying suit 0 count as black).
  std::vector<CardCode> hand = {Card("As"), Card("7c"), Card("8h"), Card("7s"), Card("7c"),
                                Card("8d"), Card("7s"), Card("8h"), Card("8d"), Card("3d")};
  SortHandByGroup(hand);
  EXPECT_EQ(Show(hand), "8h 8d 8h 8d 7c 7c 7s 7s As 3d");

  std::vector<CardCode> jokers = {Card("3d"), MakeCard(kSmallJoker, 0), MakeCard(kBigJoker, 0),
                                  Card("Ah"), MakeCard(kSmallJoker, 0), MakeCard(kBigJoker, 0)};
  SortHandByGroup(jokers);
  EXPECT_EQ(RankOf(jokers[0]), kSmallJoker);
  EXPECT_EQ(RankOf(jokers[1]), kBigJoker);
  EXPECT_EQ(RankOf(jokers[2]), kSmallJoker);
  EXPECT_EQ(RankOf(jokers[3]), kBigJoker);
  EXPECT_EQ(Show({jokers[4], jokers[5]}), "Ah 3d");
}

}  // namespace
}  // namespace rules
