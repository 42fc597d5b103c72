/*
 * Checks how Classify reads a selection against the table's combination type. Each case gives the
 * table type (0 when leading), the cards, the expected accept flag and every expected reading row
 * in order. CheckReadings builds each expected Row from the type, the stood-for ranks in the wild
 * columns and the card ranks in the rank columns, compares whole rows, and then demands that
 * unused rows stay zero. Separate tests cover the reading limit, more than four wild cards,
 * FindRuns called directly, and ReadingText.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cards.h"
#include "rules/combination.h"

namespace rules {
namespace {

using test::Cards;
using test::Show;

// One expected reading. Columns not named by the two lists are expected to be zero, because the
// whole Row is compared.
struct Expect {
  int type;
  std::vector<int> wild;   // cols 1..4
  std::vector<int> ranks;  // cols 5..
};

// tableType is passed straight to Classify as the type on the table; an empty readings list means
// no row may be filled.
struct ClassifyCase {
  const char* name;
  int tableType;
  std::vector<CardCode> cards;
  bool ok;
  std::vector<Expect> readings;
};

// SCOPED_TRACE labels every failure below with the case name and its cards in table notation.
void CheckReadings(const ClassifyCase& c, const Readings& got) {
  SCOPED_TRACE(std::string(c.name) + ": " + Show(c.cards));
  EXPECT_EQ(got.ok, c.ok);
  // ASSERT here returns only from this helper, so a wrong count skips the row checks for this case
  // while the loop in Classify.Table goes on to the next case.
  ASSERT_EQ(got.num, static_cast<int>(c.readings.size()));
  for (int k = 0; k < got.num; ++k) {
    const Expect& e = c.readings[k];
    Row want{};
    want[kColType] = static_cast<int16_t>(e.type);
    for (size_t i = 0; i < e.wild.size(); ++i) want[kColWild + i] = static_cast<int16_t>(e.wild[i]);
    for (size_t i = 0; i < e.ranks.size(); ++i) want[kColRanks + i] = static_cast<int16_t>(e.ranks[i]);
    // Comparing the full Row catches stray values in any column, not only the listed ones.
    EXPECT_EQ(got.reading[k], want) << "reading " << k;
  }
  // Rows past num must still equal a default Row, so a reading the search abandoned may not leave
  // values behind.
  for (int k = got.num; k < Readings::kMax; ++k)
    EXPECT_EQ(got.reading[k], Row{}) << "row " << k << " not clear";
}

// Built once in a function-local static; Cards numbers identifiers from 1 within each case, which
// keeps equal cards distinct.
const std::vector<ClassifyCase>& Cases() {
  static const std::vector<ClassifyCase> cases = {
      // direct tests
      {"single", 0, Cards({"9h"}), true, {{1, {}, {9}}}},
      {"wild single keeps its own rank", 3, Cards({"9h*"}), true, {{1, {}, {9}}}},
      {"big joker single", 1, Cards({"bj"}), true, {{1, {}, {17}}}},
      {"pair of twos", 0, Cards({"2s", "2d"}), true, {{2, {}, {15, 15}}}},
      {"wild pairs with its own rank", 0, Cards({"9h", "9c*"}), true, {{2, {}, {9, 9}}}},
      {"wild pairs with nothing else", 0, Cards({"7s", "9c*"}), false, {}},
      {"two jokers are no pair", 0, Cards({"sj", "bj"}), false, {}},
      {"7 7 and a wild 9: triple of 7s", 0, Cards({"7s", "7h", "9c*"}), true, {{5, {7}, {7, 7, 7}}}},
      {"triple while following a single", 1, Cards({"Qs", "Qh", "Qd"}), true, {{5, {}, {12, 12, 12}}}},
      {"three wild cards: lowest triple",
       0,
       Cards({"9c*", "10d*", "Js*"}),
       true,
       {{5, {5, 5, 5}, {5, 5, 5}}}},
      {"four keeps the wild card's own rank",
       0,
       Cards({"7s", "7h", "7d", "9c*"}),
       true,
       {{6, {}, {7, 7, 7, 9}}}},
      {"four of fives", 3, Cards({"5s", "5h", "5d", "5c"}), true, {{6, {}, {5, 5, 5, 5}}}},
      {"four 2s", 0, Cards({"2s", "2h", "2d", "2c"}), false, {}},
      {"four 3s", 0, Cards({"3s", "3h", "3d", "3c"}), false, {}},
      {"four 4s", 0, Cards({"4s", "4h", "4d", "4c"}), false, {}},
      {"triple of 2s", 0, Cards({"2s", "2h", "2d"}), false, {}},
      // run search while leading
      {"three 3s lead: triple by the run search", 0, Cards({"3s", "3h", "3d"}), true, {{5, {}, {3, 3, 3}}}},
      {"5-6-7-8 is a straight", 0, Cards({"5s", "6h", "7d", "8c"}), true, {{3, {}, {5, 6, 7, 8}}}},
      {"ten-card straight",
       0,
       Cards({"3s", "4h", "5d", "6c", "7s", "8h", "9d", "10c", "Js", "Qh"}),
       true,
       {{3, {}, {3, 4, 5, 6, 7, 8, 9, 10, 11, 12}}}},
      {"eleven-card straight",
       0,
       Cards({"3s", "4h", "5d", "6c", "7s", "8h", "9d", "10c", "Js", "Qh", "Kd"}),
       false,
       {}},
      {"6 7 wild: two readings",
       0,
       Cards({"6s", "7h", "Kc*"}),
       true,
       {{3, {5}, {5, 6, 7}}, {3, {8}, {6, 7, 8}}}},
      {"Q K A wild: the run cannot pass A",
       0,
       Cards({"Qs", "Kh", "Ad", "9c*"}),
       true,
       {{3, {11}, {11, 12, 13, 14}}}},
      {"straight stops before the 2", 0, Cards({"Ks", "Ah", "2d"}), false, {}},
      {"pair run with a wild 7",
       0,
       Cards({"5s", "5h", "6d", "6c", "7s", "Jc*"}),
       true,
       {{4, {7}, {5, 5, 6, 6, 7, 7}}}},
      {"pair run of 3s 4s 5s",
       0,
       Cards({"3s", "3h", "4d", "4c", "5s", "5d"}),
       true,
       {{4, {}, {3, 3, 4, 4, 5, 5}}}},
      {"two wild cards fill a gap and an end",
       0,
       Cards({"8s", "10h", "2c*", "Jd*"}),
       true,
       {{3, {7, 9}, {7, 8, 9, 10}}, {3, {9, 11}, {8, 9, 10, 11}}}},
      {"card outside the run leaves the wild short", 0, Cards({"6s", "7h", "Kd", "9c*"}), false, {}},
      // following: only the table's own type is searched
      {"three 3s following a single", 1, Cards({"3s", "3h", "3d"}), false, {}},
      {"three 3s following a pair", 2, Cards({"3s", "3h", "3d"}), false, {}},
      {"three 3s following a straight", 3, Cards({"3s", "3h", "3d"}), false, {}},
      {"three 3s following a pair run", 4, Cards({"3s", "3h", "3d"}), false, {}},
      {"three 3s following a triple", 5, Cards({"3s", "3h", "3d"}), true, {{5, {}, {3, 3, 3}}}},
      {"straight following a single", 1, Cards({"5s", "6h", "7d"}), false, {}},
      {"straight following a straight", 3, Cards({"5s", "6h", "7d"}), true, {{3, {}, {5, 6, 7}}}},
      {"straight following a pair run", 4, Cards({"5s", "6h", "7d", "8s", "9d", "10c"}), false, {}},
      {"special play on the table searches nothing", 10, Cards({"5s", "6h", "7d"}), false, {}},
      // selections outside what a hand can hold
      {"empty selection", 0, {}, false, {}},
      {"fourteen-card pair run",
       4,
       Cards({"3s", "3h", "4d", "4c", "5s", "5h", "6d", "6c", "7s", "7h", "8d", "8c", "9s", "9h"}),
       true,
       {{4, {}, {3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9}}}},
      {"sixteen cards are more than a hand holds",
       4,
       Cards({"3s", "3h", "4d", "4c", "5s", "5h", "6d", "6c", "7s", "7h", "8d", "8c", "9s", "9h", "10d",
              "10c"}),
       false,
       {}},
      {"rank byte 2 is no card", 0, {MakeCard(2, kSpades)}, false, {}},
      {"rank byte 0 does not pose as a wild card",
       0,
       {test::Card("7s"), test::Card("7h"), MakeCard(0, 1)},
       false,
       {}},
      {"negative rank byte", 0, {MakeCard(0xF9, kHearts)}, false, {}},
      {"rank byte 18", 0, {MakeCard(18, kHearts)}, false, {}},
  };
  return cases;
}

TEST(Classify, Table) {
  for (const auto& c : Cases()) CheckReadings(c, Classify(c.tableType, c.cards));
}

TEST(Classify, TenthReadingFails) {
  // Six wild cards following a pair run read from every start 3..12: the
  // tenth reading stops the search and the selection is refused.
  auto cards = Cards({"9c*", "9d*", "9h*", "9s*", "10c*", "10d*"});
  // Following a pair run, readings start at every rank from 3 to 12; reaching the tenth stops the
  // search with ok false and num left at 10.
  Readings r = Classify(kPairRun, cards);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.num, 10);
  // Leading, the same cards read as straights first (seven starts) and stop there.
  r = Classify(kNone, cards);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.num, 7);
  EXPECT_EQ(r.Type(0), kStraight);
}

TEST(Classify, MoreThanFourWildCardsKeepTheRankColumns) {
  // Five wild cards: the four wild columns hold the first four stood-for
  // ranks and the fifth is seen only in the rank columns, which stay whole.
  Readings r = Classify(kNone, Cards({"9c*", "9d*", "9h*", "9s*", "10c*"}));
  ASSERT_TRUE(r.ok);
  // Five-card runs start at 3 through 10, because 10..14 is the last run that stays within the
  // ace.
  ASSERT_EQ(r.num, 8);  // starts 3..10
  for (int k = 0; k < r.num; ++k) {
    const int start = 3 + k;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(r.reading[k][kColRanks + i], start + i);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(r.reading[k][kColWild + i], start + i);
    // Five ranks fill the rank columns exactly, so the sixth rank column must stay zero.
    EXPECT_EQ(r.reading[k][kColRanks + 5], 0);
  }
}

TEST(FindRuns, AppendsOneReadingPerStartAndNeedsEveryCard) {
  RankCounts counts{};
  counts[0] = 1;
  counts[6] = 1;
  counts[7] = 1;
  Readings r;
  // counts[0] holds one wild card beside a 6 and a 7, so two starts fit: 5-6-7 with the wild card
  // as the 5, and 6-7-8 with it as the 8.
  EXPECT_TRUE(FindRuns(kStraight, 1, 3, kAce, counts, r));
  EXPECT_EQ(r.num, 2);
  EXPECT_TRUE(FindRuns(kStraight, 1, 3, kAce, counts, r));  // appends
  EXPECT_EQ(r.num, 4);
  // Readings 2 and 3 come from the second call, so reading 3 is the start-6 run again, which shows
  // that FindRuns adds to the rows already there.
  EXPECT_EQ(r.reading[3][kColRanks], 6);
  // The counts hold one card more than the run takes: nothing reads.
  counts[12] = 1;
  Readings none;
  EXPECT_FALSE(FindRuns(kStraight, 1, 3, kAce, counts, none));
  EXPECT_EQ(none.num, 0);
  // A maximum rank past the ace is held at the ace.
  RankCounts twos{};
  twos[0] = 1;
  twos[13] = 1;
  twos[14] = 1;
  Readings high;
  // With the cap held at 14, only Q-K-A (the wild card as the queen) fits; a start of 13 would
  // need rank 15.
  EXPECT_TRUE(FindRuns(kStraight, 1, 3, 17, twos, high));
  ASSERT_EQ(high.num, 1);
  EXPECT_EQ(high.reading[0][kColRanks], 12);
}

TEST(ReadingText, NamesWithoutSeparators) {
  Readings r = Classify(kNone, Cards({"10s", "Jh", "Kc*"}));
  ASSERT_EQ(r.num, 2);
  // 10, J and a wild K give two runs, 9-10-J and 10-J-Q; the rank names are joined with no
  // separator between them.
  EXPECT_EQ(ReadingText(r, 0), "910J");
  EXPECT_EQ(ReadingText(r, 1), "10JQ");
  Readings j = Classify(kNone, Cards({"2s", "2h"}));
  EXPECT_EQ(ReadingText(j, 0), "22");
  Readings k = Classify(kNone, Cards({"bj"}));
  EXPECT_EQ(ReadingText(k, 0), "大王");
  // An index beyond num yields an empty string.
  EXPECT_EQ(ReadingText(k, 5), "");
}

}  // namespace
}  // namespace rules
