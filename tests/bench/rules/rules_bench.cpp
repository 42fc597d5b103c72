// Classify over every non-empty subset of random ten-card hands, and the
// hint search against random table combinations. Figures are read by a
// person (median of the repetitions); nothing is asserted.
//
//   rules_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "rules/hint.h"

namespace {

using rules::CardCode;

constexpr int kHands = 10000;
constexpr int kSubsets = 1023;

std::vector<CardCode> Deck() {
  std::vector<CardCode> deck;
  int id = 0;
  for (int r = 3; r <= rules::kTwo; ++r) {
    for (int s : {rules::kDiamonds, rules::kClubs, rules::kHearts, rules::kSpades}) {
      deck.push_back(rules::MakeCard(r, s, false, id++));
    }
  }
  deck.push_back(rules::MakeCard(rules::kSmallJoker, rules::kDiamonds, false, id++));
  deck.push_back(rules::MakeCard(rules::kBigJoker, rules::kDiamonds, false, id++));
  return deck;
}

// kHands hands of ten cards, `wild` of each marked wild, sorted as the deal
// leaves them; a fixed seed per wild count.
const std::vector<std::vector<CardCode>>& Hands(int wild) {
  static std::vector<std::vector<CardCode>> cache[3];
  auto& hands = cache[wild];
  if (hands.empty()) {
    std::mt19937 rng(1000 + wild);
    const auto deck = Deck();
    for (int h = 0; h < kHands; ++h) {
      auto d = deck;
      std::shuffle(d.begin(), d.end(), rng);
      d.resize(rules::kFullHand);
      for (int i = 0; i < wild; ++i) d[i] |= 0x10000;
      rules::SortHand(d);
      hands.push_back(d);
    }
  }
  return hands;
}

// The selection of mask m as PlaySelected collects it: ordinary, then wild.
inline int Collect(const std::vector<CardCode>& hand, unsigned m, CardCode* out) {
  int n = 0;
  for (int i = 0; i < 10; ++i) {
    if ((m >> i & 1) && !rules::IsWild(hand[i])) out[n++] = hand[i];
  }
  for (int i = 0; i < 10; ++i) {
    if ((m >> i & 1) && rules::IsWild(hand[i])) out[n++] = hand[i];
  }
  return n;
}

// One iteration classifies all 1023 subsets of one hand. The subsets are
// collected (ordinary cards, then wild ones, as the play collects them) with
// the clock stopped, so the figure is Classify's own.
void BM_ClassifySubsets(benchmark::State& state) {
  const int wild = static_cast<int>(state.range(0));
  const int tableType = static_cast<int>(state.range(1));
  const auto& hands = Hands(wild);
  size_t h = 0;
  std::vector<CardCode> cards(kSubsets * 10);
  int count[kSubsets + 1];
  long ok = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const auto& hand = hands[h];
    h = (h + 1) % hands.size();
    for (unsigned m = 1; m <= kSubsets; ++m) count[m] = Collect(hand, m, &cards[m * 10 - 10]);
    state.ResumeTiming();
    for (unsigned m = 1; m <= kSubsets; ++m) {
      const rules::Readings r =
          rules::Classify(tableType, std::span<const CardCode>(&cards[m * 10 - 10], count[m]));
      ok += r.ok;
      benchmark::DoNotOptimize(r);
    }
  }
  state.counters["per_call"] = benchmark::Counter(
      kSubsets, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["ok_share"] = static_cast<double>(ok) / (static_cast<double>(state.iterations()) * kSubsets);
}

// Random table combinations: a play of each type 1..6 in turn, taken from a
// random subset of another random hand (0-2 wild cards) that classifies as it.
const std::vector<rules::TableCombo>& Tables() {
  static std::vector<rules::TableCombo> tables;
  if (tables.empty()) {
    std::mt19937 rng(77);
    const auto deck = Deck();
    while (static_cast<int>(tables.size()) < kHands) {
      const int want = 1 + static_cast<int>(tables.size() % 6);
      auto d = deck;
      std::shuffle(d.begin(), d.end(), rng);
      d.resize(rules::kFullHand);
      for (int i = 0; i < static_cast<int>(rng() % 3); ++i) d[i] |= 0x10000;
      for (int tries = 0; tries < 200; ++tries) {
        const rules::Selection sel = rules::SelectedCards(d, rng() % 1023 + 1);
        const rules::Readings r = rules::Classify(rules::kNone, sel.Cards());
        if (!r.ok || r.Type(0) != want) continue;
        const rules::PlayArrangement a = rules::ArrangePlay(sel, r, 0);
        std::vector<int32_t> entries;
        for (int i = 0; i < a.n; ++i) {
          entries.push_back(a.slot[i].asWild ? a.slot[i].standsFor * 256
                                             : rules::SortKeyOf(sel.cards[a.slot[i].sel]));
        }
        rules::TableCombo t;
        t.Set(want, entries);
        tables.push_back(t);
        break;
      }
    }
  }
  return tables;
}

void BM_HintFollow(benchmark::State& state) {
  const auto& hands = Hands(static_cast<int>(state.range(0)));
  const auto& tables = Tables();
  size_t i = 0;
  long listed = 0;
  rules::Hints h;
  for (auto _ : state) {
    rules::HintFollow(h, hands[i], tables[i]);
    listed += h.num;
    benchmark::DoNotOptimize(h);
    i = (i + 1) % hands.size();
  }
  state.counters["candidates"] = static_cast<double>(listed) / static_cast<double>(state.iterations());
}

}  // namespace

// Args: wild cards per hand, table type (0 = leading).
BENCHMARK(BM_ClassifySubsets)
    ->ArgsProduct({{0, 1, 2}, {0, 1, 3, 4, 5}})
    ->ArgNames({"wild", "table"})
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HintFollow)->DenseRange(0, 2)->ArgName("wild")->Unit(benchmark::kNanosecond);

BENCHMARK_MAIN();
