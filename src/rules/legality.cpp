/*
 * Decides whether a classified selection may go on the table: TableCombo holds the last play,
 * CanBeat compares one reading with it, and FirstAllowedReading returns the first allowed reading
 * of Classify's result; MakeAceCallAnswer builds the ace-call answer.
 */
#include "rules/legality.h"

#include <algorithm>

namespace rules {

void TableCombo::Set(int playType, std::span<const int32_t> entries) {
  type = static_cast<int16_t>(playType);
  count = static_cast<int16_t>(entries.size());
  // count keeps the full entry count even when only the first cards.size() entries fit.
  const size_t keep = std::min(entries.size(), cards.size());
  std::copy_n(entries.begin(), keep, cards.begin());
}

bool CanBeat(std::span<const int16_t> myRanks, int myCount, int myType, std::span<const int32_t> tableCards,
             int tableCount, int tableType) {
  if (myType == tableType) {
    if (myCount != tableCount || myRanks.empty() || tableCards.empty()) return false;
    // Only the lowest rank of each combination decides; suits never do.
    return myRanks[0] > (tableCards[0] / 256) % 256;
  }
  // A different type beats only as a triple or four over a lower type code, e.g. four (6) over
  // triple (5).
  return myType >= kTriple && myType > tableType;
}

bool IsAllowed(const Readings& r, int k, const TableCombo& table) {
  if (k < 0 || k >= r.num) return false;
  if (table.Leading()) return true;
  return CanBeat(r.Ranks(k), r.cards, r.Type(k), table.cards, table.count, table.type);
}

int FirstAllowedReading(const Readings& r, const TableCombo& table) {
  if (!r.ok) return -1;
  for (int k = 0; k < r.num; ++k) {
    if (IsAllowed(r, k, table)) return k;
  }
  return -1;
}

AceCallAnswer MakeAceCallAnswer(int button, CardCode lastDealt) {
  AceCallAnswer a;
  // Any nonzero button answers 2; rank and suit are filled only when the last dealt card is an
  // ace.
  if (button != 0) {
    a.answer = 2;
    return a;
  }
  a.answer = 1;
  if (RankOf(lastDealt) == kAce) {
    a.rank = kAce;
    a.suitBit = static_cast<uint8_t>(SuitBitOf(lastDealt));
  }
  return a;
}

}  // namespace rules
