// The frame cost of the table: one play broadcast dispatched at a seated,
// dealt table, then the table window repainted (the whole form, as the
// backend draws a dirty form) and presented, at 1024 x 768 on SDL's software
// renderer, with the painter's textures and text lines warm as in a running
// client. The dispatch alone is measured beside it.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include "media/image_resource.h"
#include "platform/sdl/fonts.h"
#include "platform/sdl/painter.h"
#include "protocol/dispatch.h"
#include "protocol/table_state.h"
#include "rules/card.h"
#include "state/client.h"
#include "support/msg_builders.h"
#include "support/seated_rig.h"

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

}  // namespace

BENCHMARK_MAIN();
