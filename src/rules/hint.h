// The hint search (`Prompt`): the leading suggestion and the candidate list
// that answers the table combination, cycled one candidate per press.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "rules/card.h"
#include "rules/combination.h"
#include "rules/legality.h"
#include "rules/play.h"

namespace rules {

// The hint state the caller keeps for the local player's turn: `g_Hint`,
// `g_HintNum`, `g_HintIndex`, `g_bHintReady`. Reset when the turn begins.
struct Hints {
  static constexpr int kMax = 31;
  int16_t num = 0;               // `g_HintNum`: candidates listed
  int16_t index = 0;             // `g_HintIndex`: the candidate the next press shows
  bool ready = false;            // `g_bHintReady`: the list was built for this turn
  std::array<Row, kMax> hint{};  // `g_Hint`(k, col), columns as in Readings; rows from num on are zero

  void Reset() { *this = Hints{}; }
  int Type(int k) const { return hint[k][kColType]; }
  bool operator==(const Hints&) const = default;
};

// Rank counts of a hand for the hint: every wild card in counts[0] and, when
// it is a joker (16 or 17), also under its rank; every ordinary card under its
// rank. Cards whose rank is not 3..17 are not counted.
RankCounts CountHand(std::span<const CardCode> hand);

// `HintLead`: the cards to raise (by 20 units) when leading: every card of
// the lowest rank 5..14 held (each card by its own rank, wild or not). A rank
// held more than four times is no group and is passed over. 0 when the hand
// holds no card of rank 5..14.
HandMask HintLead(std::span<const CardCode> hand);

// `HintScan`(type, cards, groupSize, groups, firstRank, maxRank, counts):
// appends to `h` one candidate per start rank firstRank .. maxRank-groups+1
// that the counts can make (wild cards fill missing cards; a single group
// needs one ordinary card of its rank; spare ordinary cards do not matter),
// but only when the hand holds at least `cards` cards. Start ranks are kept
// within 3..17 (a wild card never stands for a rank outside it); appending
// stops at 31 candidates. Candidates are not checked against the table.
void HintScan(Hints& h, int type, int cards, int groupSize, int groups, int firstRank, int maxRank,
              const RankCounts& counts, int handCount);

// `HintFollow`: rebuilds the list for `table` (h.num, h.index = 0, h.ready =
// true): combinations of the table's own type from the lowest start that can
// beat it upward (singles and pairs up to rank 17, counted by every card's
// own rank since a wild card pairs only with its own rank; runs and groups up
// to 14, wild cards filling missing cards), then, under a single, pair or
// run, every triple 5..14, then, under anything below a four, every four
// 5..14. Only candidates whose raised cards (CandidateCards), collected and
// classified as `PlaySelected` does, give a reading allowed on the table are
// listed, in that order. A table type outside 1..6 lists nothing.
void HintFollow(Hints& h, std::span<const CardCode> hand, const TableCombo& table);

// The hand entries candidate k raises: 3 cards for a triple, 4 for a four,
// else `tableCount`. For each position i, the first hand card not yet taken
// whose own rank equals the candidate's rank at i, an ordinary card before a
// wild one; when there is none, the first wild card of the hand not yet
// taken, in hand order (the leftmost wild card when the group arrangement has
// put them at the left end; after the deal they sit in rank order); when
// there is none either, nothing for that position.
HandMask CandidateCards(std::span<const CardCode> hand, const Hints& h, int k, int tableCount);

// One hint press while following: builds the list when not ready; returns
// the cards of candidate `index` and moves `index` on (cycling), or 0 when
// nothing is listed (the caller then presses pass).
HandMask HintPress(Hints& h, std::span<const CardCode> hand, const TableCombo& table);

}  // namespace rules
