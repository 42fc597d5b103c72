// What the UI scale costs at start-up: the table window's first drawing (a
// fresh painter: every picture becomes a texture, from s = 1.5 up every
// double is decoded, every text is rendered at the scaled size), and a
// redraw with everything cached, at s = 1, 1.5, 2 and 3 (argument: s x 100).
#include <SDL.h>
#include <benchmark/benchmark.h>

#include "media/image_resource.h"
#include "platform/sdl/fonts.h"
#include "platform/sdl/painter.h"
#include "support/client_rig.h"

namespace {

using namespace platform;

struct Table {
  testing_client::ClientRig rig{
      {.loadDesignPicture = [](const std::string& name) { return media::DecodeDesignPicture(name); }}};
  Table() { rig.Start(); }
  const ui::Form& Form() { return rig.client->MainForm.form; }
};

void BM_FirstTablePaint(benchmark::State& state) {
  const double s = state.range(0) / 100.0;
  sdl::Fonts fonts;
  Table table;
  for (auto _ : state) {
    // The doubles are decoded again each time, as at start-up.
    auto shot =
        sdl::RenderForm(table.Form(), fonts, s, [](const ui::Picture& p) { return media::DecodeDouble(p); });
    benchmark::DoNotOptimize(shot);
  }
}
BENCHMARK(BM_FirstTablePaint)->Arg(100)->Arg(150)->Arg(200)->Arg(300)->Unit(benchmark::kMillisecond);

void BM_TableRedraw(benchmark::State& state) {
  const double s = state.range(0) / 100.0;
  sdl::Fonts fonts;
  Table table;
  const ui::Form& form = table.Form();
  const int w = static_cast<int>(form.Width() * s), h = static_cast<int>(form.Height() * s);
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  {
    sdl::Painter painter(renderer, fonts, s, [](const ui::Picture& p) { return media::DecodeDouble(p); });
    painter.Paint(form);
    for (auto _ : state) {
      painter.Paint(form);
      SDL_RenderPresent(renderer);
    }
  }
  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(surface);
}
BENCHMARK(BM_TableRedraw)->Arg(100)->Arg(150)->Arg(200)->Arg(300)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
