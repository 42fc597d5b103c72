#include "rules/combination.h"

#include <algorithm>
#include <string>

namespace rules {

int GroupSize(int type) {
  switch (type) {
    case kSingle:
      return 1;
    case kPair:
      return 2;
    case kStraight:
      return 1;
    case kPairRun:
      return 2;
    case kTriple:
      return 3;
    case kFour:
      return 4;
    default:
      return 0;
  }
}

bool CountSelection(std::span<const CardCode> cards, RankCounts& counts) {
  counts.fill(0);
  for (CardCode c : cards) {
    const int r = RankOf(c);
    // A rank outside 3..17 is no card; counted, ranks 0..2 would pose as
    // wild cards or groups and others would fall outside the counters.
    if (!IsCardRank(r)) return false;
    if (IsWild(c)) {
      counts[0] += 1;
    } else {
      counts[r] += 1;
    }
  }
  return true;
}

bool FindRuns(int type, int groupSize, int groups, int maxRank, const RankCounts& counts, Readings& out) {
  const int b = groupSize;
  const int d = groups;
  if (b < 1 || d < 1) return false;
  // Runs never pass the ace (no 2, no joker), which also keeps every rank
  // inside the counters.
  maxRank = std::min(maxRank, kAce);
  // Every rank column the reading would need must fit the row.
  if (kColRanks + b * d > kCols) return false;
  // A reading takes every selected card: b * d of them, no more, no fewer.
  int total = 0;
  for (int16_t c : counts) total += c;
  if (total != b * d) return false;
  // Every ordinary card must fall inside the run, one group at most per
  // rank: that bounds the start ranks worth trying. Starts outside the bounds
  // would leave a card unused and fail on their own; skipping them only
  // saves time.
  int lo = maxRank + 1;
  int hi = 0;
  for (int r = 1; r <= kMaxRank; ++r) {
    if (counts[r] <= 0) continue;
    if (counts[r] > b || r < kMinRank || r > maxRank) return false;
    lo = std::min(lo, r);
    hi = std::max(hi, r);
  }
  const int first = std::max(kMinRank, hi - d + 1);
  const int last = std::min(maxRank - d + 1, lo);
  bool found = false;
  for (int start = first; start <= last; ++start) {
    if (out.num >= Readings::kMax) return false;
    RankCounts work = counts;
    Row& row = out.reading[out.num];
    row.fill(0);
    int used = 0;
    int placed = 0;
    bool fits = true;
    for (int j = 0; j < d; ++j) {
      const int r = start + j;
      work[r] -= b;
      if (work[r] > 0) {  // more ordinary cards of r than one group takes
        fits = false;
        break;
      }
      if (work[r] < 0) {  // missing cards come from the wild cards
        work[0] += work[r];
        if (work[0] < 0) {
          fits = false;
          break;
        }
        for (int m = -work[r]; m > 0; --m) {
          // The row has four wild columns; a fifth wild card is still used,
          // its rank shows in the rank columns only.
          if (used < kWildCols) row[kColWild + used] = static_cast<int16_t>(r);
          ++used;
        }
        work[r] = 0;
      }
      for (int m = 0; m < b; ++m) row[kColRanks + placed++] = static_cast<int16_t>(r);
    }
    if (!fits) {
      row.fill(0);
      continue;
    }
    row[kColType] = static_cast<int16_t>(type);
    out.num += 1;
    found = true;
    if (out.num > 9) return false;
  }
  return found;
}

Readings Classify(int tableType, std::span<const CardCode> cards) {
  Readings out;
  const int n = static_cast<int>(cards.size());
  if (n < 1 || n > kMaxSelection) return out;
  RankCounts counts;
  if (!CountSelection(cards, counts)) return out;
  out.cards = static_cast<int16_t>(n);
  Row& row = out.reading[0];
  bool matched = false;
  switch (n) {
    case 1:
      // A single is read by its own rank, a wild card's too.
      row[kColType] = kSingle;
      row[kColRanks] = static_cast<int16_t>(RankOf(cards[0]));
      matched = true;
      break;
    case 2:
      // A wild card pairs only with a card of its own rank.
      if (RankOf(cards[0]) == RankOf(cards[1])) {
        row[kColType] = kPair;
        row[kColRanks] = row[kColRanks + 1] = static_cast<int16_t>(RankOf(cards[0]));
        matched = true;
      }
      break;
    case 3:
      for (int r = 5; r <= kAce && !matched; ++r) {
        if (counts[r] + counts[0] == 3) {
          row[kColType] = kTriple;
          for (int w = 0; w < counts[0]; ++w) row[kColWild + w] = static_cast<int16_t>(r);
          for (int m = 0; m < 3; ++m) row[kColRanks + m] = static_cast<int16_t>(r);
          matched = true;
        }
      }
      break;
    case 4:
      for (int r = 5; r <= kAce && !matched; ++r) {
        if (counts[r] + counts[0] == 4) {
          // The four keeps every card's own rank, wild cards' too, in the
          // order given; no wild column is written.
          row[kColType] = kFour;
          for (int m = 0; m < 4; ++m) row[kColRanks + m] = static_cast<int16_t>(RankOf(cards[m]));
          matched = true;
        }
      }
      break;
    default:
      break;
  }
  if (matched) {
    out.num = 1;
    out.ok = true;
    return out;
  }
  const bool leading = tableType < 1;
  auto straight = [&] { return n >= 3 && n <= 10 && FindRuns(kStraight, 1, n, kAce, counts, out); };
  auto pairRun = [&] { return n % 2 == 0 && n >= 6 && FindRuns(kPairRun, 2, n / 2, kAce, counts, out); };
  auto triple = [&] { return n == 3 && FindRuns(kTriple, 3, 1, kAce, counts, out); };
  if (leading) {
    out.ok = straight() || pairRun() || triple();
  } else if (tableType == kStraight) {
    out.ok = straight();
  } else if (tableType == kPairRun) {
    out.ok = pairRun();
  } else if (tableType == kTriple) {
    out.ok = triple();
  }
  return out;
}

std::string ReadingText(const Readings& r, int k) {
  std::string text;
  if (k < 0 || k >= Readings::kMax) return text;
  for (int col = kColRanks; col < kCols; ++col) text += RankName(r.reading[k][col]);
  return text;
}

}  // namespace rules
