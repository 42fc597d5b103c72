// Cost of putting a resource picture into a widget: decoding afresh (what
// LoadPicture does) against the shared cache, for a card, a fan, the table
// background, and a whole deal of fourteen cards.
#include <benchmark/benchmark.h>

#include "media/image_resource.h"

namespace {

void BM_DecodeResource(benchmark::State& state) {
  const int id = static_cast<int>(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(media::DecodeResource(id));
}
BENCHMARK(BM_DecodeResource)->Arg(3)->Arg(301)->Arg(273)->Arg(240);

void BM_DecodeTableBackground(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(media::DecodeDesignPicture("Pic2"));
}
BENCHMARK(BM_DecodeTableBackground);

void BM_DealOfFourteenCards(benchmark::State& state) {
  const bool cached = state.range(0) != 0;
  media::PictureCache cache;
  const auto tables = media::BuildImageTables(1.0f);
  for (auto _ : state) {
    for (int face = 3; face < 17; ++face) {
      const int id = tables.cardImage[face + 16];
      benchmark::DoNotOptimize(cached ? cache.Get(id) : media::DecodeResource(id));
    }
  }
}
BENCHMARK(BM_DealOfFourteenCards)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
