// Cost of putting a resource picture into a widget: decoding afresh (what
// LoadPicture does) against the shared cache, for a card, a fan, the table
// background, and a whole deal of fourteen cards; and the table's largest
// burst put into an animation view: decoded afresh, and again from the
// packed copy the view keeps.
#include <benchmark/benchmark.h>

#include <memory>

#include "media/image_resource.h"
#include "media/resource_data.h"
#include "media/table_animations.h"
#include "platform/ui/ani_gif.h"
#include "platform/ui/form.h"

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

void BM_LoadSpecialBurst(benchmark::State& state) {
  const bool kept = state.range(0) != 0;
  const auto bytes = media::DesignPicture(media::kSpecialAnimation);
  const auto other = media::DesignPicture(media::kWinAnimation);
  auto form = std::make_unique<platform::ui::Form>("MainForm");
  auto* view = form->Create<platform::ui::AniGif>("bombPlayer");
  view->LoadAnimatedGIF_Array(bytes);
  for (auto _ : state) {
    state.PauseTiming();
    if (kept) {
      view->LoadAnimatedGIF_Array(other);  // the burst's frames are let go
    } else {
      form = std::make_unique<platform::ui::Form>("MainForm");
      view = form->Create<platform::ui::AniGif>("bombPlayer");
    }
    state.ResumeTiming();
    benchmark::DoNotOptimize(view->LoadAnimatedGIF_Array(bytes));
  }
}
BENCHMARK(BM_LoadSpecialBurst)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
