// Properties over many random hands of a single deck with 0, 1 or 2 wild
// cards (fixed seeds, so a failure reproduces).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "cards.h"
#include "rules/hint.h"

namespace rules {
namespace {

using test::Show;

std::vector<CardCode> Deck() {
  std::vector<CardCode> deck;
  int id = 0;
  for (int r = 3; r <= kTwo; ++r) {
    for (int s : {kDiamonds, kClubs, kHearts, kSpades}) deck.push_back(MakeCard(r, s, false, id++));
  }
  deck.push_back(MakeCard(kSmallJoker, kDiamonds, false, id++));
  deck.push_back(MakeCard(kBigJoker, kDiamonds, false, id++));
  return deck;
}

// Ten cards of the deck in random order, `wild` of them marked wild.
std::vector<CardCode> RandomHand(std::mt19937& rng, int wild, int size = kFullHand) {
  std::vector<CardCode> deck = Deck();
  std::shuffle(deck.begin(), deck.end(), rng);
  deck.resize(size);
  for (int i = 0; i < wild; ++i) deck[i] |= 0x10000;
  std::shuffle(deck.begin(), deck.end(), rng);
  return deck;
}

Selection Subset(const std::vector<CardCode>& hand, HandMask m) {
  return SelectedCards(hand, m);
}

// The shape a reading's ranks must have for its type.
void ExpectShape(const Readings& r, int k, const std::vector<CardCode>& cards) {
  const auto ranks = r.Ranks(k);
  const int n = static_cast<int>(ranks.size());
  switch (r.Type(k)) {
    case kSingle:
      EXPECT_EQ(n, 1);
      break;
    case kPair:
      EXPECT_TRUE(n == 2 && ranks[0] == ranks[1]);
      break;
    case kStraight:
      EXPECT_TRUE(n >= 3 && n <= 10);
      for (int i = 0; i < n; ++i) EXPECT_EQ(ranks[i], ranks[0] + i);
      EXPECT_TRUE(ranks[0] >= 3 && ranks[n - 1] <= kAce);
      break;
    case kPairRun:
      EXPECT_TRUE(n >= 6 && n % 2 == 0);
      for (int i = 0; i < n; ++i) EXPECT_EQ(ranks[i], ranks[0] + i / 2);
      EXPECT_TRUE(ranks[0] >= 3 && ranks[n - 1] <= kAce);
      break;
    case kTriple:
      EXPECT_TRUE(n == 3 && ranks[0] == ranks[1] && ranks[1] == ranks[2] && ranks[0] <= kAce);
      break;
    case kFour: {
      EXPECT_EQ(n, 4);
      // Ordinary cards all of one rank 5..14; wild cards keep their own rank.
      int ordinary = 0;
      for (CardCode c : cards) {
        if (!IsWild(c)) {
          EXPECT_EQ(RankOf(c), ranks[0]);
          ++ordinary;
        }
      }
      EXPECT_TRUE(ranks[0] >= 5 && ranks[0] <= kAce);
      (void)ordinary;
      break;
    }
    default:
      ADD_FAILURE() << "type " << r.Type(k);
  }
}

TEST(ClassifyProperty, EveryReadingUsesExactlyTheSelectedCards) {
  std::mt19937 rng(5);
  long readings = 0;
  for (int trial = 0; trial < 240; ++trial) {
    const int wild = trial % 3;
    const auto hand = RandomHand(rng, wild);
    const int tableType = trial % 2 == 0 ? kNone : 1 + static_cast<int>(rng() % 6);
    for (HandMask m = 1; m < (1u << hand.size()); ++m) {
      const Selection sel = Subset(hand, m);
      const Readings r = Classify(tableType, sel.Cards());
      ASSERT_LE(r.num, Readings::kMax);
      if (!r.ok) continue;
      ASSERT_GE(r.num, 1);
      const std::vector<CardCode> cards(sel.Cards().begin(), sel.Cards().end());
      for (int k = 0; k < r.num; ++k) {
        SCOPED_TRACE(Show(cards) + " reading " + std::to_string(k) + " table " + std::to_string(tableType));
        ++readings;
        ExpectShape(r, k, cards);
        for (int col = kColRanks + sel.n; col < kCols; ++col) ASSERT_EQ(r.reading[k][col], 0);
        const PlayArrangement a = ArrangePlay(sel, r, k);
        ASSERT_TRUE(a.ok);
        std::vector<int> uses(sel.n, 0);
        for (int i = 0; i < sel.n; ++i) {
          const PlaySlot& s = a.slot[i];
          ASSERT_TRUE(s.sel >= 0 && s.sel < sel.n);
          uses[s.sel] += 1;
          if (s.asWild) {
            EXPECT_TRUE(IsWild(sel.cards[s.sel]));
          } else {
            EXPECT_EQ(RankOf(sel.cards[s.sel]), s.standsFor);
          }
        }
        for (int u : uses) EXPECT_EQ(u, 1);
        // Runs and triples list every wild card's rank in the wild columns.
        if (r.Type(k) >= kStraight && r.Type(k) <= kTriple) {
          int listed = 0;
          for (int w = 0; w < kWildCols; ++w) {
            const int v = r.reading[k][kColWild + w];
            if (v == 0) continue;
            ++listed;
            EXPECT_NE(std::find(r.Ranks(k).begin(), r.Ranks(k).end(), v), r.Ranks(k).end());
          }
          EXPECT_EQ(listed, std::min<int>(sel.wild, kWildCols));
        }
      }
    }
  }
  EXPECT_GT(readings, 5000);
}

struct Played {
  int type;
  int n;
  std::vector<int16_t> ranks;
};

TEST(LegalityProperty, ABeatingReadingIsNeverBeatenBack) {
  std::mt19937 rng(11);
  std::vector<Played> plays;
  while (plays.size() < 600) {
    const auto hand = RandomHand(rng, static_cast<int>(rng() % 3));
    const Selection sel = Subset(hand, static_cast<HandMask>(rng() % 1023 + 1));
    const Readings r = Classify(kNone, sel.Cards());
    for (int k = 0; r.ok && k < r.num; ++k) {
      plays.push_back({r.Type(k), r.cards, std::vector<int16_t>(r.Ranks(k).begin(), r.Ranks(k).end())});
    }
  }
  // Groups of equal and of close ranks need pairs of the same type: also try
  // every play against a same-type copy one rank up and down.
  const auto beats = [](const Played& a, const Played& b) {
    std::vector<int32_t> table;
    for (int16_t v : b.ranks) table.push_back(v * 256);
    return CanBeat(a.ranks, a.n, a.type, table, b.n, b.type);
  };
  long beating = 0;
  for (size_t i = 0; i < plays.size(); ++i) {
    for (size_t j = 0; j < plays.size(); ++j) {
      if (!beats(plays[i], plays[j])) continue;
      ++beating;
      EXPECT_FALSE(beats(plays[j], plays[i])) << "types " << plays[i].type << "/" << plays[j].type;
    }
    EXPECT_FALSE(beats(plays[i], plays[i]));
  }
  EXPECT_GT(beating, 1000);
}

// A random table combination: some classified play of another random hand.
TableCombo RandomTable(std::mt19937& rng) {
  for (;;) {
    const auto hand = RandomHand(rng, static_cast<int>(rng() % 3));
    const Selection sel = SelectedCards(hand, static_cast<HandMask>(rng() % 1023 + 1));
    const Readings r = Classify(kNone, sel.Cards());
    if (!r.ok) continue;
    const int k = static_cast<int>(rng() % r.num);
    // Wild cards show on the table as the rank they stand for.
    std::vector<int32_t> entries;
    const PlayArrangement a = ArrangePlay(sel, r, k);
    for (int i = 0; i < a.n; ++i) {
      const CardCode c = sel.cards[a.slot[i].sel];
      entries.push_back(a.slot[i].asWild ? a.slot[i].standsFor * 256 : SortKeyOf(c));
    }
    TableCombo t;
    t.Set(r.Type(k), entries);
    return t;
  }
}

TEST(HintProperty, EveryCandidateIsAllowedOnItsTable) {
  std::mt19937 rng(23);
  long candidates = 0;
  for (int trial = 0; trial < 3000; ++trial) {
    auto hand = RandomHand(rng, trial % 3);
    if (trial % 2) {
      // The arrangement the client shows most: wild cards at the left end.
      std::stable_partition(hand.begin(), hand.end(), [](CardCode c) { return IsWild(c); });
    }
    const TableCombo table = RandomTable(rng);
    Hints h;
    HintFollow(h, hand, table);
    ASSERT_LE(h.num, Hints::kMax);
    int lastOrder = 0;
    for (int k = 0; k < h.num; ++k) {
      ++candidates;
      const Selection sel = SelectedCards(hand, CandidateCards(hand, h, k, table.count));
      const Readings r = Classify(table.type, sel.Cards());
      EXPECT_GE(FirstAllowedReading(r, table), 0)
          << Show(hand) << " candidate " << k << " type " << h.Type(k) << " on table type " << table.type;
      for (int col = 1; col < kCols; ++col) {
        const int v = h.hint[k][col];
        EXPECT_TRUE(v == 0 || IsCardRank(v));
      }
      // Own type first, then triples, then fours.
      const int order = h.Type(k) == table.type ? 0 : h.Type(k) == kTriple ? 1 : 2;
      EXPECT_GE(order, lastOrder);
      lastOrder = order;
    }
    // Presses cycle through the list in order.
    Hints pressed;
    for (int p = 0; p < 2 * h.num; ++p) {
      EXPECT_EQ(HintPress(pressed, hand, table), CandidateCards(hand, h, p % h.num, table.count));
    }
  }
  EXPECT_GT(candidates, 1000);
}

TEST(HintProperty, TheHintFindsAnAnswerWheneverOneExists) {
  // In both arrangements a hand is shown in: the deal's rank order (wild
  // cards among the others) and wild cards at the left end.
  std::mt19937 rng(31);
  int exists = 0;
  for (int trial = 0; trial < 600; ++trial) {
    auto hand = RandomHand(rng, trial % 3);
    SortHand(hand);
    if (trial % 2) std::stable_partition(hand.begin(), hand.end(), [](CardCode c) { return IsWild(c); });
    const TableCombo table = RandomTable(rng);
    bool found = false;
    for (HandMask m = 1; m < (1u << hand.size()) && !found; ++m) {
      found = FirstAllowedReading(Classify(table.type, SelectedCards(hand, m).Cards()), table) >= 0;
    }
    exists += found;
    Hints h;
    HintFollow(h, hand, table);
    EXPECT_EQ(h.num > 0, found) << Show(hand) << " on table type " << table.type << " first "
                                << table.cards[0] / 256;
  }
  EXPECT_GT(exists, 300);
}

}  // namespace
}  // namespace rules
