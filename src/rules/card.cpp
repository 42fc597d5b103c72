#include "rules/card.h"

#include <utility>

namespace rules {

std::string_view RankName(int rank) {
  static constexpr std::string_view kNames[] = {"3", "4", "5", "6", "7", "8",    "9",   "10",
                                                "J", "Q", "K", "A", "2", "小王", "大王"};
  if (!IsCardRank(rank)) return {};
  return kNames[rank - kMinRank];
}

namespace {

// The exchange sort of `SortHand`: for every pair i < j, the two codes swap
// when key(i) < key(j). Kept as it is (not a library sort) because equal keys
// must end in the same order the table has always shown.
template <typename Key>
void ExchangeSort(std::span<CardCode> cards, Key key) {
  const size_t n = cards.size();
  for (size_t i = 0; i + 1 < n; ++i) {
    for (size_t j = i + 1; j < n; ++j) {
      if (key(cards[i]) < key(cards[j])) std::swap(cards[i], cards[j]);
    }
  }
}

// Black: clubs or spades, and any suit bit that is neither red value.
bool IsBlack(CardCode code) {
  const int suit = SuitBitOf(code);
  return suit != kDiamonds && suit != kHearts;
}

}  // namespace

void SortHand(std::span<CardCode> cards) {
  ExchangeSort(cards, SortKeyOf);
}

void SortHandByRank(std::span<CardCode> hand) {
  SortHand(hand);
  ClearWildOfPlainRanks(hand);
}

void SortHandByGroup(std::span<CardCode> hand) {
  int black[kMaxRank + 1] = {};
  int red[kMaxRank + 1] = {};
  for (CardCode c : hand) {
    const int r = RankOf(c);
    if (r < 0 || r > kMaxRank) continue;  // not a card: belongs to no group
    (IsBlack(c) ? black : red)[r] += 1;
  }
  size_t front = 0;
  auto moveToFront = [&](auto&& pick) {
    for (size_t j = front; j < hand.size(); ++j) {
      if (pick(hand[j])) std::swap(hand[j], hand[front++]);
    }
  };
  if (black[kSmallJoker] == 2 && black[kBigJoker] == 2) {
    moveToFront([](CardCode c) { return RankOf(c) == kSmallJoker || RankOf(c) == kBigJoker; });
  }
  for (int r = kTwo; r >= kMinRank; --r) {
    if (black[r] == 4) moveToFront([r](CardCode c) { return RankOf(c) == r && IsBlack(c); });
    if (red[r] == 4) moveToFront([r](CardCode c) { return RankOf(c) == r && !IsBlack(c); });
  }
  ExchangeSort(hand.subspan(front), [](CardCode c) { return c % 16777216; });
  ClearWildOfPlainRanks(hand);
}

void ClearWildOfPlainRanks(std::span<CardCode> hand) {
  for (CardCode& c : hand) {
    const int r = RankOf(c);
    if (r == 5 || r == 10 || r == kKing) c = ClearWild(c);
  }
}

}  // namespace rules
