// chest_screens <folder>: the end of a game with the prop plug-in's chest
// show, drawn by the SDL software renderer at 800 x 600, 1024 x 768,
// 1366 x 768 and 1920 x 1080 into PNG files for a person to look at: the
// chests to pick from and the countdown, the count-up, the final caption,
// the settlement window once it opens; and the other winners' chests while
// the local player waits. Built on request only (not a test).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "end_of_game_table.h"
#include "platform/sdl/backend.h"
#include "platform/ui/png.h"

using namespace testing_client;

namespace {

class Shooter {
 public:
  explicit Shooter(EndOfGameTable& t) : tb(t), backend(*t.t.loop, t.c().desktop) {
    std::string error;
    started = backend.Start(&error);
    if (!started) std::fprintf(stderr, "SDL: %s\n", error.c_str());
  }
  // The table window with the settlement window drawn where it stands on it.
  bool Shot(const std::string& path) {
    backend.Sync();
    auto img = backend.Screenshot(tb.f().form);
    bool ok = img.has_value();
    platform::ui::Form& score = tb.c().Score.form;
    if (ok && score.Visible()) {
      auto over = backend.Screenshot(score);
      ok = over.has_value();
      if (ok) Paste(*img, *over, score.Left() - tb.f().form.Left(), score.Top() - tb.f().form.Top());
    }
    std::string error = "no picture";
    if (!ok || !platform::ui::WritePng(path, *img, &error)) {
      std::fprintf(stderr, "%s: %s\n", path.c_str(), error.c_str());
      return false;
    }
    std::printf("%s\n", path.c_str());
    return true;
  }

  EndOfGameTable& tb;
  platform::sdl::Backend backend;
  bool started = false;

 private:
  static void Paste(platform::ui::RgbaImage& into, const platform::ui::RgbaImage& img, int left, int top) {
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x) {
        const int tx = left + x, ty = top + y;
        if (tx < 0 || ty < 0 || tx >= into.width || ty >= into.height) continue;
        for (int k = 0; k < 4; ++k)
          into.pixels[(static_cast<size_t>(ty) * into.width + tx) * 4 + k] =
              img.pixels[(static_cast<size_t>(y) * img.width + x) * 4 + k];
      }
  }
};

bool Screens(platform::ui::Size screen, const std::string& dir) {
  const std::string size = std::to_string(screen.w) + "x" + std::to_string(screen.h);
  setenv("TARNEL_SCREEN", size.c_str(), 1);
  const std::string at = dir + "/" + size + "_";
  bool ok = true;
  {  // The local player won: pick, count-up, final caption, settlement.
    EndOfGameTable tb(screen);
    Shooter s(tb);
    if (!s.started || !tb.Seat(PROP_DLL)) return false;
    tb.LastTrick();
    tb.EndGame(true);
    tb.OthersReady();
    tb.t.Advance(1000);
    ok &= s.Shot(at + "a_pick.png");
    tb.Open(2);
    tb.t.Advance(500);
    ok &= s.Shot(at + "b_count_up.png");
    // The last count-up step: the final caption with the amounts.
    while (tb.c().props.countUpRunning) tb.t.Advance(50);
    ok &= s.Shot(at + "c_final_caption.png");
    tb.t.Advance(1000);
    ok &= s.Shot(at + "d_one_second_later.png");
    tb.t.Advance(2000);
    ok &= s.Shot(at + "e_settlement.png");
  }
  {  // The local side lost: the two other winners' chests, the wait.
    EndOfGameTable tb(screen);
    Shooter s(tb);
    if (!s.started || !tb.Seat(PROP_DLL)) return false;
    tb.LastTrick();
    tb.EndGame(false);
    tb.t.Advance(1000);
    ok &= s.Shot(at + "f_wait_others.png");
    while (!tb.c().props.countUpRunning) tb.t.Advance(50);
    while (tb.c().props.countUpRunning) tb.t.Advance(50);
    ok &= s.Shot(at + "g_others_final.png");
    tb.t.Advance(3000);
    ok &= s.Shot(at + "h_others_settlement.png");
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string dir = argc > 1 ? argv[1] : ".";
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  bool ok = true;
  for (platform::ui::Size s : {platform::ui::Size{800, 600}, {1024, 768}, {1366, 768}, {1920, 1080}})
    ok &= Screens(s, dir);
  return ok ? 0 : 1;
}
