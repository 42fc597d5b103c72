// Costs of the widget model and the software renderer on a table-sized form:
// drawing the whole window (what a redraw after any change costs), hit-testing
// a mouse position, and the automation dump.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <string>

#include "platform/automation.h"
#include "platform/sdl/fonts.h"
#include "platform/sdl/painter.h"

namespace {

using namespace platform;

// About as many widgets as the table window has: 4 avatars, 56 cards, name
// and wealth labels, buttons, two message lines, the chat box.
struct TableForm {
  ui::Desktop desktop;
  ui::Form form{"MainForm"};
  TableForm() {
    desktop.Register(form);
    form.Move(0, 0, 1024, 768);
    auto* pic1 = form.Create<ui::Canvas>("Pic1");
    pic1->Move(0, 0, 1024, 768);
    pic1->SetPicture(ui::Picture::Solid(1024, 768, 0xFF006030));
    auto card = ui::Picture::Solid(86, 118, 0xFFF0F0F0);
    for (int p = 0; p < 4; ++p) {
      auto* first = form.Create<ui::Image>("cardImage" + std::to_string(p), 0, pic1);
      first->SetPicture(card);
      for (int i = 1; i < 14; ++i) {
        auto* c = form.LoadElement<ui::Image>("cardImage" + std::to_string(p), i);
        c->Move(100 + i * 20 + p * 10, 500 - p * 100);
        c->SetVisible(true);
      }
      auto* nid = form.Create<ui::Label>("Nid", p, pic1);
      nid->Move(181, 700 - p * 150, 120, 18);
      nid->SetTransparent(true);
      nid->SetCaption("玩家" + std::to_string(p) + "号");
      auto* cash = form.Create<ui::Label>("Cash", p, pic1);
      cash->Move(181, 724 - p * 150, 120, 18);
      cash->SetTransparent(true);
      cash->SetCaption("123456789");
    }
    for (int i = 0; i < 9; ++i) {
      auto* b = form.Create<ui::Image>("AnNiu", i, pic1);
      b->SetPicture(ui::Picture::Solid(55, 31, 0xFF808080));
      b->Move(648 + (i % 4) * 70, 699 + (i / 4) * 32);
    }
    for (int i = 0; i < 2; ++i) {
      auto* s = form.Create<ui::ListBox>("Sysmsg", i, pic1);
      s->Move(312, 696 + 13 * i, 281, 13);
      s->AddItem("欢迎进入Quillmere！");
    }
    form.Create<ui::TextBox>("Chat", -1, pic1)->Move(312, 732, 250, 26);
  }
};

void BM_RenderTableForm(benchmark::State& state) {
  TableForm t;
  sdl::Fonts fonts;
  for (auto _ : state) benchmark::DoNotOptimize(sdl::RenderForm(t.form, fonts));
}
BENCHMARK(BM_RenderTableForm)->Unit(benchmark::kMillisecond);

// A window's redraw after one caption changed: the painter keeps picture
// textures and the rendered text lines of the previous frame.
void BM_RepaintTableFormOneCaptionChanged(benchmark::State& state) {
  TableForm t;
  sdl::Fonts fonts;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 1024, 768, 32, SDL_PIXELFORMAT_RGBA32);
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  {
    sdl::Painter painter(renderer, fonts);
    auto* cash = t.form.Find<ui::Label>("Cash", 0);
    int n = 0;
    for (auto _ : state) {
      cash->SetCaption(std::to_string(++n));
      painter.Paint(t.form);
    }
  }
  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(surface);
}
BENCHMARK(BM_RepaintTableFormOneCaptionChanged)->Unit(benchmark::kMillisecond);

void BM_HitTest(benchmark::State& state) {
  TableForm t;
  int i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(ui::HitTest(t.form, (i * 37) % 1024, (i * 53) % 768));
    ++i;
  }
}
BENCHMARK(BM_HitTest);

void BM_AutomationDump(benchmark::State& state) {
  TableForm t;
  auto loop = Loop::Virtual();
  Automation a(*loop, t.desktop);
  for (auto _ : state) benchmark::DoNotOptimize(a.Handle(R"({"cmd":"dump"})"));
}
BENCHMARK(BM_AutomationDump)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
