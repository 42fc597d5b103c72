// Costs of the records file: saving one settled game (its keys written
// through classIniFile in one rewrite of the file) into a file that already
// holds N games, and reading one game back from such a file.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "results/records.h"
#include "state/client.h"
#include "support/client_rig.h"

namespace {

// The folder of the records file; the default temporary folder unless
// TARNEL_BENCH_DIR names another (a tmpfs shows the cost without the disk).
testing_client::ClientRig::Options InBenchDir() {
  const char* dir = std::getenv("TARNEL_BENCH_DIR");
  testing_client::ClientRigOptions o;
  o.parent = dir ? dir : "/tmp";
  o.sharedPictures = false;
  return o;
}

struct Rig : testing_client::ClientRig {
  Rig() : ClientRig(InBenchDir()) {
    Load();
    // A settlement as a winner's window shows it: 19 lines per player.
    for (int p = 0; p < 4; ++p) {
      client->results.ScoreHead[p] = {"player" + std::to_string(p), p};
      auto* list = client->Score.State[p];
      list->AddItem("房间底金：100金币");
      for (int k = 0; k < 17; ++k) list->AddItem(k % 3 ? "    " : "捉两家： ×2倍");
      list->AddItem("最终分: 1200金币");
      client->Score.State[p + 4]->AddItem("  1200金币");
    }
  }
};

void BM_SaveGameRecord(benchmark::State& state) {
  Rig rig;
  const int held = static_cast<int>(state.range(0));
  for (int n = 1; n <= held; ++n) results::SaveGameRecord(*rig.client, n);
  for (auto _ : state) benchmark::DoNotOptimize(results::SaveGameRecord(*rig.client, held + 1));
  state.counters["keys"] = 4 * 2 + 8 + 4 * 19 + 4 + 3;
}
BENCHMARK(BM_SaveGameRecord)->Arg(0)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadGameRecord(benchmark::State& state) {
  Rig rig;
  const int held = static_cast<int>(state.range(0));
  for (int n = 1; n <= held; ++n) results::SaveGameRecord(*rig.client, n);
  for (auto _ : state) results::LoadGameRecord(*rig.client, held / 2 + 1);
}
BENCHMARK(BM_LoadGameRecord)->Arg(1)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
