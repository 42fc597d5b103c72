// The frame cost of the table on SDL's software renderer, with the
// painter's textures and text lines warm as in a running client:
// - one play broadcast dispatched at a seated, dealt table, then the whole
//   table window repainted and presented at 1024 x 768 (what every frame
//   cost before frames drew only what changed); the dispatch alone beside it;
// - the same at a UI scale (1, 2, 3): the whole window, and only what the
//   message changed (the form's damaged area), the frame the backend draws;
// - a hover over a play button and back (one frame each), whole and in part;
// - the first paint of the table at a scale, with a new painter (every
//   picture made into a texture, scaled where the scale asks).
// The present to a window is not in these: the running client's frame log
// has it (tests/bench/app/perf.py).
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "media/image_resource.h"
#include "platform/sdl/fonts.h"
#include "platform/sdl/memory.h"
#include "platform/sdl/painter.h"
#include "protocol/dispatch.h"
#include "protocol/table_state.h"
#include "rules/card.h"
#include "state/client.h"
#include "support/msg_builders.h"
#include "support/seated_rig.h"
#include "table/play.h"

namespace {

using testing_client::Make;

// Seated at seat 1 with three others and dealt ten cards; `play` is an
// opponent's play of three cards with a wild card.
struct Table : testing_client::SeatedRig {
  protocol::Msg play = Make(6, 2);
  Table() {
    Deal();
    play[11] = 4;
    play[15] = 2;
    play[17] = 3;
    play[18] = 3;
    const int cards[3][4] = {{2, 9, 0, 3}, {2 | (10 << 4), 5, 1, 4}, {2, 11, 0, 5}};
    for (int k = 0; k < 3; ++k)
      for (int b = 0; b < 4; ++b) play[20 + 4 * k + b] = static_cast<uint8_t>(cards[k][b]);
    play[71] = 2;
    play[255] = 15;
  }
  void Play() {
    client->play.g_PlayBase[1] = 0;  // room for the pictures every time
    client->custom[1].cardNum = 10;
    protocol::Dispatch(*client, play);
  }
};

void BM_PlayMessageDispatchOnly(benchmark::State& state) {
  Table t;
  for (auto _ : state) {
    t.Play();
    benchmark::DoNotOptimize(t.client->play.table.type);
  }
}
BENCHMARK(BM_PlayMessageDispatchOnly)->Unit(benchmark::kMicrosecond);

void BM_RepaintAfterPlayMessage(benchmark::State& state) {
  platform::sdl::Fonts fonts;
  Table t;
  const platform::ui::Form& form = t.client->MainForm.form;
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormat(0, form.Width(), form.Height(), 32, SDL_PIXELFORMAT_RGBA32);
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  {
    platform::sdl::Painter painter(renderer, fonts);
    t.Play();
    painter.Paint(form);
    for (auto _ : state) {
      t.Play();
      painter.Paint(form);
      SDL_RenderPresent(renderer);
      painter.Sweep();
    }
    state.counters["width"] = form.Width();
    state.counters["height"] = form.Height();
  }
  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(surface);
}
BENCHMARK(BM_RepaintAfterPlayMessage)->Unit(benchmark::kMillisecond);

// A software renderer drawing into a surface of the table window's size at
// a UI scale, with the painter the backend would make for it.
struct Screen {
  platform::sdl::Fonts& fonts;
  double scale;
  SDL_Surface* surface = nullptr;
  SDL_Renderer* renderer = nullptr;
  std::unique_ptr<platform::sdl::Painter> painter;
  Screen(platform::sdl::Fonts& f, const platform::ui::Form& form, double s) : fonts(f), scale(s) {
    // As the client's display does when it starts.
    platform::sdl::UseLargeBlockMemory();
    surface = SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(std::lround(form.Width() * s)),
                                             static_cast<int>(std::lround(form.Height() * s)), 32,
                                             SDL_PIXELFORMAT_RGB888);
    renderer = SDL_CreateSoftwareRenderer(surface);
    NewPainter();
  }
  void NewPainter() {
    painter.reset();
    painter = std::make_unique<platform::sdl::Painter>(
        renderer, fonts, scale, [](const platform::ui::Picture& p) { return media::DecodeDouble(p); });
    // The software renderer draws into the surface, as into a window's.
    painter->SetTarget(surface);
  }
  ~Screen() {
    painter.reset();
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
  }
  // What the backend does for a dirty form: the damaged area, or all of it.
  void Frame(platform::ui::Form& form, bool whole) {
    if (whole || form.FullyDirty())
      painter->Paint(form);
    else
      painter->PaintArea(form, form.DamagedRects());
    SDL_RenderFlush(renderer);
    form.ClearDirty();
    painter->Sweep();
  }
};

double ScaleOf(const benchmark::State& state) {
  return static_cast<double>(state.range(0)) / 10.0;
}

// A play message and its frame; range(1) 1 draws the whole window.
void BM_PlayFrame(benchmark::State& state) {
  platform::sdl::Fonts fonts;
  Table t;
  platform::ui::Form& form = t.client->MainForm.form;
  Screen screen(fonts, form, ScaleOf(state));
  t.Play();
  screen.Frame(form, true);
  for (auto _ : state) {
    t.Play();
    screen.Frame(form, state.range(1) == 1);
  }
  state.counters["width"] = screen.surface->w;
}
BENCHMARK(BM_PlayFrame)
    ->ArgNames({"scale10", "whole"})
    ->Args({10, 1})
    ->Args({10, 0})
    ->Args({20, 1})
    ->Args({20, 0})
    ->Args({30, 0})
    ->Unit(benchmark::kMillisecond);

// The pointer onto a play button and off it again (over the strip below the
// buttons), a frame each; the time is that of one hover frame.
void BM_HoverFrame(benchmark::State& state) {
  platform::sdl::Fonts fonts;
  Table t;
  platform::ui::Form& form = t.client->MainForm.form;
  Screen screen(fonts, form, ScaleOf(state));
  int button = -1;
  for (int i = 0; i < 9 && button < 0; ++i)
    if (t.client->MainForm.AnNiu[i]->ReallyVisible()) button = i;
  if (button < 0) {
    state.SkipWithError("no play button shown");
    return;
  }
  screen.Frame(form, true);
  bool on = false;
  for (auto _ : state) {
    on = !on;
    if (on)
      table::AnNiu_MouseMove(*t.client, button);
    else
      table::imgDilan_MouseMove(*t.client);
    screen.Frame(form, state.range(1) == 1);
  }
  state.counters["button"] = button;
}
BENCHMARK(BM_HoverFrame)
    ->ArgNames({"scale10", "whole"})
    ->Args({10, 0})
    ->Args({20, 1})
    ->Args({20, 0})
    ->Unit(benchmark::kMillisecond);

// The first frame of the table window: a new painter, nothing made yet.
void BM_FirstPaint(benchmark::State& state) {
  platform::sdl::Fonts fonts;
  Table t;
  platform::ui::Form& form = t.client->MainForm.form;
  Screen screen(fonts, form, ScaleOf(state));
  for (auto _ : state) {
    screen.NewPainter();
    screen.Frame(form, true);
  }
}
BENCHMARK(BM_FirstPaint)->ArgName("scale10")->Arg(10)->Arg(20)->Arg(30)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
