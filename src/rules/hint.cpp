#include "rules/hint.h"

#include <algorithm>

namespace rules {

namespace {

std::span<const CardCode> HandView(std::span<const CardCode> hand) {
  return hand.first(std::min<size_t>(hand.size(), kHandCapacity));
}

// The candidate generator shared by HintScan and HintFollow: calls emit(row)
// for every start rank the counts can make; emit returns false to stop.
template <typename Emit>
void Scan(int type, int cards, int b, int d, int firstRank, int maxRank, const RankCounts& counts,
          int handCount, Emit&& emit) {
  if (handCount < cards || b < 1 || d < 1) return;
  if (kColRanks + b * d > kCols) return;
  // A candidate's ranks, wild cards' included, are always card ranks.
  firstRank = std::max(firstRank, kMinRank);
  maxRank = std::min(maxRank, kMaxRank);
  for (int start = firstRank; start <= maxRank - d + 1; ++start) {
    // The ranks of one start are distinct, so each count is read once and
    // only the wild cards are used up along the way.
    int wildLeft = counts[0];
    bool fits = true;
    for (int j = 0; j < d && fits; ++j) {
      const int have = counts[start + j];
      // A single group needs at least one ordinary card of its rank.
      if (d == 1 && have == 0) fits = false;
      // Ordinary cards left over do not matter: a pair may be split for a
      // single, a triple for a pair.
      if (have < b) wildLeft -= b - have;
      if (wildLeft < 0) fits = false;
    }
    if (!fits) continue;
    Row row{};
    int used = 0;
    int placed = 0;
    for (int j = 0; j < d; ++j) {
      const int r = start + j;
      for (int m = b - counts[r]; m > 0; --m) {
        if (used < kWildCols) row[kColWild + used] = static_cast<int16_t>(r);
        ++used;
      }
      for (int m = 0; m < b; ++m) row[kColRanks + placed++] = static_cast<int16_t>(r);
    }
    row[kColType] = static_cast<int16_t>(type);
    if (!emit(row)) return;
  }
}

// The hand read once per search: for every card rank the ordinary cards and
// the wild cards of that own rank, and all wild cards, as hand masks.
struct HandRanks {
  int size = 0;
  HandMask ordinary[kMaxRank + 1] = {};
  HandMask wildOwn[kMaxRank + 1] = {};
  HandMask wild = 0;
  // The same as numbers: cards of each own rank, split ordinary / wild.
  int16_t ordinaryCount[kMaxRank + 1] = {};
  int16_t wildCount[kMaxRank + 1] = {};
  explicit HandRanks(std::span<const CardCode> hand) {
    hand = HandView(hand);
    size = static_cast<int>(hand.size());
    for (int j = 0; j < size; ++j) {
      const int r = RankOf(hand[j]);
      const bool w = IsWild(hand[j]);
      if (w) wild |= Bit(j);
      if (!IsCardRank(r)) continue;
      (w ? wildOwn : ordinary)[r] |= Bit(j);
      (w ? wildCount : ordinaryCount)[r] += 1;
    }
  }
};

// The first card (lowest hand index) of a mask, as a mask.
HandMask First(HandMask m) {
  return m & (~m + 1);
}

// Cards raised for a candidate row (step 6 of the hint press).
HandMask CandidateRowCards(const HandRanks& hand, const Row& row, int count) {
  count = std::clamp(count, 0, kCols - kColRanks);
  HandMask taken = 0;
  for (int i = 0; i < count; ++i) {
    const int rank = row[kColRanks + i];
    HandMask pick = 0;
    // An ordinary card of the rank first, then a wild card of that own rank:
    // a wild card taken for its own rank could not make a missing card.
    if (IsCardRank(rank)) {
      pick = First(hand.ordinary[rank] & ~taken);
      if (pick == 0) pick = First(hand.wildOwn[rank] & ~taken);
    }
    // A missing card is made by the first wild card not yet raised, wherever
    // it sits: after the deal the hand is in rank order, so wild cards are at
    // the left end only after the group arrangement.
    if (pick == 0) pick = First(hand.wild & ~taken);
    taken |= pick;
  }
  return taken;
}

int RaiseCount(int candidateType, int tableCount) {
  if (candidateType == kTriple) return 3;
  if (candidateType == kFour) return 4;
  return tableCount;
}

}  // namespace

RankCounts CountHand(std::span<const CardCode> hand) {
  RankCounts counts{};
  for (CardCode c : HandView(hand)) {
    const int r = RankOf(c);
    if (!IsCardRank(r)) continue;
    if (IsWild(c)) {
      counts[0] += 1;
      if (r == kSmallJoker || r == kBigJoker) counts[r] += 1;
    } else {
      counts[r] += 1;
    }
  }
  return counts;
}

HandMask HintLead(std::span<const CardCode> hand) {
  hand = HandView(hand);
  int count[kAce + 1] = {};
  for (CardCode c : hand) {
    const int r = RankOf(c);
    if (r >= 5 && r <= kAce) count[r] += 1;
  }
  for (int r = 5; r <= kAce; ++r) {
    if (count[r] < 1 || count[r] > 4) continue;
    HandMask m = 0;
    for (size_t j = 0; j < hand.size(); ++j) {
      if (RankOf(hand[j]) == r) m |= Bit(static_cast<int>(j));
    }
    return m;
  }
  return 0;
}

void HintScan(Hints& h, int type, int cards, int groupSize, int groups, int firstRank, int maxRank,
              const RankCounts& counts, int handCount) {
  Scan(type, cards, groupSize, groups, firstRank, maxRank, counts, handCount, [&](const Row& row) {
    if (h.num >= Hints::kMax) return false;
    h.hint[h.num++] = row;
    return h.num < Hints::kMax;
  });
}

void HintFollow(Hints& h, std::span<const CardCode> hand, const TableCombo& table) {
  // Rows from num on are kept clear, so only the rows of the last list need
  // clearing (the whole table is 2 KB; a turn rebuilds it once).
  for (int k = 0; k < std::min<int>(h.num, Hints::kMax); ++k) h.hint[k] = Row{};
  h.num = 0;
  h.index = 0;
  h.ready = true;
  hand = HandView(hand);
  const int type = table.type;
  const int g = GroupSize(type);
  if (g == 0 || table.count < 1) return;
  const int handCount = static_cast<int>(hand.size());
  const HandRanks ranks(hand);
  // CountHand's counts, from the masks: wild cards in counts[0], wild jokers
  // also under their rank.
  RankCounts counts{};
  for (int r = kMinRank; r <= kMaxRank; ++r) {
    counts[0] = static_cast<int16_t>(counts[0] + ranks.wildCount[r]);
    counts[r] = ranks.ordinaryCount[r];
  }
  counts[kSmallJoker] = static_cast<int16_t>(counts[kSmallJoker] + ranks.wildCount[kSmallJoker]);
  counts[kBigJoker] = static_cast<int16_t>(counts[kBigJoker] + ranks.wildCount[kBigJoker]);

  // A candidate is listed only when the cards it raises pass the check the
  // play applies: collected, classified against the table type, and some
  // reading allowed on the table.
  auto emit = [&](const Row& row) {
    if (h.num >= Hints::kMax) return false;
    const HandMask mask = CandidateRowCards(ranks, row, RaiseCount(row[kColType], table.count));
    const Selection sel = SelectedCards(hand, mask);
    const Readings r = Classify(type, sel.Cards());
    if (FirstAllowedReading(r, table) >= 0) h.hint[h.num++] = row;
    return h.num < Hints::kMax;
  };

  // Same type beats only with a strictly higher first rank; singles and
  // pairs go up to the big joker, runs and groups stop at the ace.
  const int tableRank = (table.cards[0] / 256) % 256;
  const int maxOwn = (type == kSingle || type == kPair) ? kMaxRank : kAce;
  if (type == kSingle || type == kPair) {
    // A single or a pair is read by the cards' own ranks only (a wild card
    // pairs only with its own rank), so count every card, wild or not, under
    // its own rank: a wild 2 alone is a single 2.
    RankCounts own{};
    for (int r = kMinRank; r <= kMaxRank; ++r)
      own[r] = static_cast<int16_t>(ranks.ordinaryCount[r] + ranks.wildCount[r]);
    Scan(type, table.count, g, table.count / g, tableRank + 1, maxOwn, own, handCount, emit);
  } else {
    Scan(type, table.count, g, table.count / g, tableRank + 1, maxOwn, counts, handCount, emit);
  }
  if (type < kTriple) Scan(kTriple, 3, 3, 1, 5, kAce, counts, handCount, emit);
  if (type < kFour) Scan(kFour, 4, 4, 1, 5, kAce, counts, handCount, emit);
}

HandMask CandidateCards(std::span<const CardCode> hand, const Hints& h, int k, int tableCount) {
  if (k < 0 || k >= h.num) return 0;
  return CandidateRowCards(HandRanks(hand), h.hint[k], RaiseCount(h.Type(k), tableCount));
}

HandMask HintPress(Hints& h, std::span<const CardCode> hand, const TableCombo& table) {
  if (!h.ready) HintFollow(h, hand, table);
  if (h.num <= 0) return 0;
  if (h.index < 0 || h.index >= h.num) h.index = 0;
  const HandMask m = CandidateCards(hand, h, h.index, table.count);
  h.index = static_cast<int16_t>((h.index + 1) % h.num);
  return m;
}

}  // namespace rules
