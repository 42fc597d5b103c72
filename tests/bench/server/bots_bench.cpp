// Games per second of four bots at think time 0, in-process: deal, calls,
// every play checked by the table, settlement and the records (delivered to
// an outbox that drops them).
#include <benchmark/benchmark.h>

#include "server/engine/table.h"

namespace {

struct NullOutbox : server::Outbox {
  size_t messages = 0;
  void Deliver(int, int, const server::Msg&) override { ++messages; }
};

void BM_FourBotGames(benchmark::State& state) {
  server::Settings settings;
  settings.thinkMs = 0;
  settings.botsOnlyGames = true;
  NullOutbox out;
  uint32_t counter = 0;
  server::Table table(0, settings, 42, out, counter);
  table.FillWithBots(0);
  int64_t now = 0;
  for (auto _ : state) {
    const int64_t before = table.stats().games;
    // One game: Advance stops at each settlement.
    while (table.stats().games == before || table.InGame()) table.Advance(++now);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["msgs_per_game"] =
      benchmark::Counter(static_cast<double>(out.messages) / static_cast<double>(table.stats().games));
}
BENCHMARK(BM_FourBotGames)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
