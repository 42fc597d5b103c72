// The UI scale: choosing the factor, the table's windows drawn s times larger
// with every model and dump coordinate unchanged, input mapped back to design
// pixels, text rendered at the scaled size and pictures taken from the
// double set from 1.5 up. SDL runs with its dummy video driver.
#include "platform/sdl/ui_scale.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <fstream>

#include "platform/automation.h"
#include "platform/sdl/backend.h"
#include "platform/sdl/fonts.h"
#include "platform/sdl/painter.h"
#include "support/sdl_events.h"
#include "support/test_client.h"
#include "table/frame.h"

namespace platform::sdl {
namespace {

// Sets an environment variable for one scope.
class EnvVar {
 public:
  EnvVar(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~EnvVar() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(UiScale, WrittenFactorsAndTheStepForAWorkArea) {
  struct Written {
    const char* text;
    std::optional<double> scale;
  };
  for (const Written& w : {Written{"2", 2.0},
                           {"1.5", 1.5},
                           {"1.25 ", 1.25},
                           {"1", 1.0},
                           {"4", 4.0},
                           {"", std::nullopt},
                           {"0.5", std::nullopt},
                           {"5", std::nullopt},
                           {"2x", std::nullopt},
                           {"nan", std::nullopt},
                           {"-2", std::nullopt}})
    EXPECT_EQ(ParseUiScale(w.text), w.scale) << '"' << w.text << '"';

  struct Area {
    ui::Size work;
    double scale;
  };
  // The full table window is 1040 x 796 with its frame.
  for (const Area& a : {Area{{1024, 768}, 1.0},
                        {{1366, 768}, 1.0},
                        {{1920, 1080}, 1.25},
                        {{1920, 1200}, 1.5},
                        {{2560, 1440}, 1.5},
                        {{3840, 2160}, 2.5},
                        {{5120, 2880}, 3.0},
                        {{7680, 4320}, 3.0},
                        {{1300, 995}, 1.25},
                        {{1299, 995}, 1.0}})
    EXPECT_EQ(UiScaleForWorkArea(a.work), a.scale) << a.work.w << "x" << a.work.h;

  // A factor asked for: kept while the full table fits; else the reduced
  // table, as large as the screen holds, on a screen of its own size.
  struct Fit {
    double asked;
    ui::Size screen;
    double scale;
    ui::Size layout;
  };
  for (const Fit& f : {Fit{1.5, {2560, 1440}, 1.5, {1706, 960}},
                       {2.0, {3840, 2160}, 2.0, {1920, 1080}},
                       {1.0, {1280, 720}, 1.0, {1280, 720}},
                       {1.5, {1920, 1080}, 1.5, {800, 600}},
                       {2.0, {1920, 1080}, 1.8, {800, 600}},
                       {2.0, {2560, 1440}, 2.0, {800, 600}},
                       {3.0, {1024, 768}, 1.28, {800, 600}},
                       {2.0, {800, 600}, 1.0, {800, 600}}}) {
    SCOPED_TRACE(std::to_string(f.asked) + " on " + std::to_string(f.screen.w) + "x" +
                 std::to_string(f.screen.h));
    const double s = FitUiScale(f.asked, f.screen);
    EXPECT_DOUBLE_EQ(s, f.scale);
    const ui::Size layout = ScaledScreen(f.screen, s);
    EXPECT_EQ(layout, f.layout);
    EXPECT_LE(layout.w * s, f.screen.w + 0.5);
    EXPECT_LE(layout.h * s, f.screen.h + 0.5);
  }
}

TEST(UiScale, TheVariableWinsOverTheSettingsFileWhichWinsOverTheScreen) {
  testing_client::TempFolder folder;
  const std::string ini = folder.Path() + "/tarnel.ini";
  EnvVar screenVar("TARNEL_SCREEN", "2560x1440");
  EnvVar scale("TARNEL_UI_SCALE", nullptr);
  const ui::Size screen{2560, 1440};
  EXPECT_EQ(ChooseUiScale(ini, screen), 1.5) << "no file: the screen's step";
  std::ofstream(ini) << "[Plugin]\nInitKey=x\n[Display]\nScale=1.25\n";
  EXPECT_EQ(ChooseUiScale(ini, screen), 1.25);
  {
    EnvVar forced("TARNEL_UI_SCALE", "2");
    EXPECT_EQ(ChooseUiScale(ini, screen), 2.0);
    EnvVar tooLarge("TARNEL_UI_SCALE", "4");
    EXPECT_EQ(ChooseUiScale(ini, screen), 2.4) << "the reduced table as large as the screen holds";
  }
  {
    EnvVar typo("TARNEL_UI_SCALE", "big");
    EXPECT_EQ(ChooseUiScale(ini, screen), 1.25) << "a value that is no factor is ignored";
  }
  std::ofstream(ini) << "[Display]\nScale=0\n";
  EXPECT_EQ(ChooseUiScale(ini, screen), 1.5);
}

// The table at 1024 x 768 with its exit dialog open, drawn at each scale:
// the dump (every form and widget) is the same as at 1, and each window is
// s times its design size on the screen.
TEST(UiScale, TheTableKeepsItsLayoutAndItsWindowsGrowByTheFactor) {
  nlohmann::json reference;
  for (double s : {1.0, 1.5, 2.0, 3.0}) {
    SCOPED_TRACE("scale " + std::to_string(s));
    testing_client::TestClient t;
    t.StartConnected();
    state::Client& c = t.c();
    c.desktop.SetUiScale(s);
    Backend backend(c.loop, c.desktop);
    ASSERT_TRUE(backend.Start());
    table::Pic1_KeyDown(c, ui::key::kEscape);  // the exit dialog
    ASSERT_TRUE(c.frmExit.form.Visible());
    backend.Sync();

    Automation automation(c.loop, c.desktop);
    nlohmann::json dump = automation.Dump();
    EXPECT_EQ(dump["scale"], s);
    dump.erase("scale");
    if (s == 1.0)
      reference = dump;
    else
      EXPECT_EQ(dump, reference);

    int shown = 0;
    for (const ui::Form* form : c.desktop.Forms()) {
      if (!form->Visible()) continue;
      ++shown;
      SDL_Window* win = SDL_GetWindowFromID(backend.WindowId(*form));
      ASSERT_NE(win, nullptr) << form->Name();
      int w = 0, h = 0;
      SDL_GetWindowSize(win, &w, &h);
      EXPECT_EQ(w, std::lround(form->Width() * s)) << form->Name();
      EXPECT_EQ(h, std::lround(form->Height() * s)) << form->Name();
      auto shot = backend.Screenshot(*form);
      ASSERT_TRUE(shot);
      EXPECT_EQ(shot->width, w);
      EXPECT_EQ(shot->height, h);
    }
    EXPECT_GE(shown, 2);
  }
}

// A press at screen pixels reaches the widget under the design pixel they
// lie in, at whole and fractional scales alike.
TEST(UiScale, APressAtScreenPixelsHitsTheSameWidget) {
  for (double s : {1.0, 1.25, 1.5, 2.0, 2.5, 3.0}) {
    SCOPED_TRACE("scale " + std::to_string(s));
    auto loop = Loop::Virtual();
    ui::Desktop desktop;
    desktop.SetUiScale(s);
    Backend backend(*loop, desktop);
    ASSERT_TRUE(backend.Start());
    ui::Form f("MainForm");
    desktop.Register(f);
    f.Move(0, 0, 300, 200);
    auto* an = f.Create<ui::Image>("AnNiu", 2);
    an->SetPicture(ui::Picture::Solid(55, 31, 0xFF808080));
    an->Move(100, 50);
    std::vector<std::pair<int, int>> hits;
    an->on_mouse_down = [&](int, int, int x, int y) { hits.emplace_back(x, y); };
    f.Show();
    backend.Dispatch();
    const uint32_t id = backend.WindowId(f);
    ASSERT_NE(id, 0u);

    auto press = [&](int x, int y) {
      sdl_test::PushClick(id, SDL_BUTTON_LEFT, x, y);
      backend.Dispatch();
    };
    auto screen = [s](int v) { return static_cast<int>(std::ceil(v * s)); };
    press(screen(100), screen(50));                    // the first design pixel
    press(screen(100 + 55) - 1, screen(50 + 31) - 1);  // the last one
    press(screen(100 + 55), screen(60));               // just right of it
    press(screen(100) - 1, screen(60));                // just left of it
    EXPECT_EQ(hits, (std::vector<std::pair<int, int>>{{0, 0}, {54, 30}}));
  }
}

// Dragging a borderless window by its drag area: the window follows the
// pointer pixel for pixel, the form keeps the nearest design position.
TEST(UiScale, ADraggedWindowFollowsThePointerExactly) {
  auto loop = Loop::Virtual();
  ui::Desktop desktop;
  desktop.SetUiScale(1.5);
  Backend backend(*loop, desktop);
  ASSERT_TRUE(backend.Start());
  ui::Form f("MainForm");
  desktop.Register(f);
  f.SetBorderless(true);
  f.Move(100, 100, 300, 200);
  auto* bar = f.Create<ui::Label>("LbMove");
  bar->Move(0, 0, 300, 20);
  bar->on_mouse_down = [&](int, int, int, int) { f.BeginMoveDrag(); };
  f.Show();
  backend.Dispatch();
  SDL_Window* win = SDL_GetWindowFromID(backend.WindowId(f));
  ASSERT_NE(win, nullptr);
  int x = 0, y = 0;
  SDL_GetWindowPosition(win, &x, &y);
  ASSERT_EQ(x, 150);
  ASSERT_EQ(y, 150);

  SDL_WarpMouseInWindow(win, 10, 10);
  backend.Dispatch();
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.windowID = SDL_GetWindowID(win);
  e.button.button = SDL_BUTTON_LEFT;
  e.button.clicks = 1;
  e.button.x = 10;
  e.button.y = 10;
  SDL_PushEvent(&e);
  backend.Dispatch();
  SDL_WarpMouseInWindow(win, 41, 30);  // 31 and 20 screen pixels on
  backend.Dispatch();
  SDL_GetWindowPosition(win, &x, &y);
  EXPECT_EQ(x, 181);
  EXPECT_EQ(y, 170);
  EXPECT_EQ(f.Left(), 121);  // 181 / 1.5 = 120.7
  EXPECT_EQ(f.Top(), 113);   // 170 / 1.5 = 113.3
  e.type = SDL_MOUSEBUTTONUP;
  SDL_PushEvent(&e);
  backend.Dispatch();
  backend.Sync();
  SDL_GetWindowPosition(win, &x, &y);
  EXPECT_EQ(x, 181) << "the form's rounded position does not pull the window back";
}

// The ink of a rendered text: its top and bottom rows.
std::pair<int, int> InkRows(const ui::RgbaImage& shot) {
  int top = shot.height, bottom = -1;
  for (int y = 0; y < shot.height; ++y)
    for (int x = 0; x < shot.width; ++x)
      if ((shot.At(x, y) & 0xFF) < 128) {
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  return {top, bottom};
}

TEST(UiScale, TextIsRenderedAtTheScaledSize) {
  Fonts fonts;
  ASSERT_TRUE(fonts.Ok());
  ui::Form f("Score");
  f.Move(0, 0, 120, 40);
  f.SetBackColor(ui::kWhite);
  auto* l = f.Create<ui::Label>("Label1");
  l->Move(4, 4, 110, 30);
  l->SetTransparent(true);
  l->SetForeColor(ui::kBlack);
  l->SetFontSize(9);
  l->SetCaption("本局结算 Ag");
  auto one = RenderForm(f, fonts, 1.0), two = RenderForm(f, fonts, 2.0);
  ASSERT_TRUE(one && two);
  ASSERT_EQ(two->width, 240);
  auto [top1, bottom1] = InkRows(*one);
  auto [top2, bottom2] = InkRows(*two);
  ASSERT_GE(bottom1, top1);
  const double ratio = static_cast<double>(bottom2 - top2 + 1) / (bottom1 - top1 + 1);
  EXPECT_GE(ratio, 1.7);
  EXPECT_LE(ratio, 2.3);
  // Drawn afresh, not the small bitmap doubled: some 2 x 2 block of the
  // large text is not one colour.
  int mixed = 0;
  for (int y = top2; y + 1 <= bottom2; y += 2)
    for (int x = 0; x + 1 < two->width; x += 2)
      mixed += two->At(x, y) != two->At(x + 1, y) || two->At(x, y) != two->At(x, y + 1);
  EXPECT_GT(mixed, 20);
}

TEST(UiScale, PicturesComeFromTheDoubleSetFromOneAndAHalfUp) {
  Fonts fonts;
  ui::Form f("MainForm");
  f.Move(0, 0, 40, 40);
  f.SetBackColor(ui::kBlack);
  auto* img = f.Create<ui::Image>("Img");
  img->Move(10, 10);
  img->SetPicture(ui::Picture::Solid(10, 10, 0xFFFF0000, "red"));
  auto doubles = [](const ui::Picture& p) -> ui::PicturePtr {
    if (p.name == "red") return ui::Picture::Solid(20, 20, 0xFF0000FF);
    return ui::Picture::Solid(7, 7, 0xFF00FF00);  // not twice the size: unused
  };
  struct Case {
    double scale;
    uint32_t inside;
  };
  for (Case k : {Case{1.0, 0xFFFF0000u},
                 {1.25, 0xFFFF0000u},
                 {1.5, 0xFF0000FFu},
                 {2.0, 0xFF0000FFu},
                 {3.0, 0xFF0000FFu}}) {
    SCOPED_TRACE("scale " + std::to_string(k.scale));
    auto shot = RenderForm(f, fonts, k.scale, doubles);
    ASSERT_TRUE(shot);
    const int a = static_cast<int>(std::lround(10 * k.scale)),
              b = static_cast<int>(std::lround(20 * k.scale));
    EXPECT_EQ(shot->At(a, a), k.inside);
    EXPECT_EQ(shot->At(b - 1, b - 1), k.inside);
    EXPECT_EQ(shot->At(b, b), 0xFF000000u);
    EXPECT_EQ(shot->At(a - 1, a - 1), 0xFF000000u);
  }
  img->SetPicture(ui::Picture::Solid(10, 10, 0xFFFF0000, "other"));
  auto shot = RenderForm(f, fonts, 2.0, doubles);
  EXPECT_EQ(shot->At(30, 30), 0xFFFF0000u) << "a double of the wrong size is not used";
}

}  // namespace
}  // namespace platform::sdl
