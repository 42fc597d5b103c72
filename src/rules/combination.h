// Combination recognition: which combination a selection of cards forms and,
// with wild cards, every way it can be read.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "rules/card.h"

namespace rules {

// Combination type codes; also byte 18 of the play messages.
inline constexpr int kNone = 0;  // `g_TableType` 0: the trick is empty, the player leads
inline constexpr int kSingle = 1;
inline constexpr int kPair = 2;
inline constexpr int kStraight = 3;  // 3..10 cards, consecutive ranks 3..14, one each
inline constexpr int kPairRun = 4;   // 6 or more cards, consecutive ranks 3..14, two each
inline constexpr int kTriple = 5;
inline constexpr int kFour = 6;
// Codes 10, 11 and 12 are special plays announced by the server; nothing
// beats them and the client never forms them.

// Group size of a type (1 single, 2 pair, 1 straight, 2 pair run, 3 triple,
// 4 four); 0 for any other code.
int GroupSize(int type);

// Column layout shared by the reading table and the hint table:
inline constexpr int kColType = 0;  // the type code
inline constexpr int kColWild = 1;  // cols 1..4: the ranks wild cards stand for, ascending
inline constexpr int kWildCols = 4;
inline constexpr int kColRanks = 5;  // cols 5..: the rank of every card, in combination order
inline constexpr int kCols = 32;

using Row = std::array<int16_t, kCols>;

// Rank counts of a selection: counts[0] wild cards, counts[r] ordinary cards of rank r.
using RankCounts = std::array<int16_t, 18>;

// Largest selection Classify reads: a hand record holds 14 cards.
inline constexpr int kMaxSelection = kHandCapacity;

// The readings of one selection (`g_Reading`, `g_ReadingNum`, and the success
// flag of `Classify`). Rows at and beyond `num` are all zero.
struct Readings {
  static constexpr int kMax = 10;   // at most ten readings; the tenth makes Classify fail
  bool ok = false;                  // the selection is a combination
  int16_t num = 0;                  // `g_ReadingNum`
  int16_t cards = 0;                // n: the number of cards classified (rank columns 5..5+n-1)
  std::array<Row, kMax> reading{};  // `g_Reading`(k, col)

  int Type(int k) const { return reading[k][kColType]; }
  // The ranks of reading k in combination order (n entries from col 5).
  std::span<const int16_t> Ranks(int k) const {
    return {reading[k].data() + kColRanks, static_cast<size_t>(cards)};
  }
  bool operator==(const Readings&) const = default;
};

// Counts a selection into `counts`: wild cards in counts[0], ordinary cards
// under their rank. Returns false (counts unspecified) when some card's rank
// is not a card rank 3..17; such a selection is never a combination.
bool CountSelection(std::span<const CardCode> cards, RankCounts& counts);

// `Classify`(tableType, n, cards). cards: the selected card codes, ordinary
// cards first and wild cards last (as SelectedCards collects them).
// tableType: `g_TableType`, 0 when leading. Direct tests by the number of
// cards (single; pair of equal rank bytes; triple 5..14; four 5..14), then,
// when none matched, the run search: leading tries straight, pair run, triple
// (3 cards, from rank 3) and stops at the first that reads; following tries
// only the table's own type (3, 4 or 5).
// Returns ok = false with no readings for an empty selection, more than 14
// cards, or a card whose rank is not 3..17; ok = false with ten readings
// held when the run search hits the limit of ten.
Readings Classify(int tableType, std::span<const CardCode> cards);

// `FindRuns`(type, groupSize, groups, maxRank, counts): the run search. For
// every start rank from 3 to maxRank - groups + 1 (ascending; maxRank is held
// at 14, runs never pass the ace) that takes every counted card, appends a
// reading to `out` (out.num grows). Wild cards fill
// missing cards; only the first four are written to the wild columns. Returns
// true when at least one start read and the limit of ten was not reached;
// reaching the tenth reading stops the search and returns false.
// `counts` is left unchanged. out.cards is not touched.
bool FindRuns(int type, int groupSize, int groups, int maxRank, const RankCounts& counts, Readings& out);

// The text of reading k for the reading-choice dialog: its rank names from
// col 5 on, without separators ("6", "7", "8" -> "678", "J","Q" -> "JQ");
// values outside 3..17 are left out. UTF-8.
std::string ReadingText(const Readings& r, int k);

}  // namespace rules
