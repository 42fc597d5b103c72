// The animated GIF view: loading and its signature rule, the canvas, frame
// timing and loops on the virtual clock (also against files of the public
// suites), actions, hiding, mirroring, the stretch modes, drawing, and the
// persisted properties.
#include "platform/ui/ani_gif.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/gif.h"
#include "platform/loop.h"
#include "platform/sdl/fonts.h"
#include "platform/sdl/painter.h"
#include "platform/ui/desktop.h"
#include "support/gif_writer.h"
#include "unit/gif/gif_test_util.h"

namespace platform::ui {
namespace {

using gif_test::Color;
using gif_test::FrameSpec;
using gif_test::GifSpec;

const std::vector<Color> kPalette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};

// A w x h frame filled with colour index `index`, shown for delayCs.
FrameSpec Solid(int w, int h, uint8_t index, int delayCs, int left = 0, int top = 0) {
  FrameSpec f;
  f.left = left;
  f.top = top;
  f.width = w;
  f.height = h;
  f.indices.assign(static_cast<size_t>(w) * h, index);
  f.control = true;
  f.delayCs = delayCs;
  return f;
}

std::vector<uint8_t> Gif(std::vector<FrameSpec> frames, int loopCount = -1, int w = 4, int h = 4) {
  GifSpec s;
  s.width = w;
  s.height = h;
  s.globalPalette = kPalette;
  s.loopCount = loopCount;
  s.frames = std::move(frames);
  return gif_test::WriteGif(s);
}

// Three 4x4 frames, red, green, blue, with the given delays.
std::vector<uint8_t> ThreeFrames(int d1, int d2, int d3, int loopCount = -1) {
  return Gif({Solid(4, 4, 0, d1), Solid(4, 4, 1, d2), Solid(4, 4, 2, d3)}, loopCount);
}

const std::vector<uint8_t>& ThreeFramesKept() {
  static const auto bytes = ThreeFrames(10, 10, 10);
  return bytes;
}
const std::vector<uint8_t>& Gif4x4Green() {
  static const auto bytes = Gif({Solid(4, 4, 1, 10)});
  return bytes;
}

struct View {
  std::unique_ptr<Loop> loop = Loop::Virtual();
  Form form{"MainForm"};
  AniGif* v = form.Create<AniGif>("bombPlayer");
  int loopsEnded = 0;
  std::vector<int> reports;
  View() {
    v->SetLoop(loop.get());
    v->on_loops_ended = [this] { ++loopsEnded; };
    v->on_report_over = [this](int n) { reports.push_back(n); };
  }
  ~View() { v->SetLoop(nullptr); }
  // Whether any timer of the loop is armed: Run returns at once, without
  // moving the clock, only when none is.
  bool TimerArmed() {
    const int64_t t = loop->TickCount();
    loop->Run();
    return loop->TickCount() != t;
  }
};

std::string TempFile(const std::vector<uint8_t>& bytes) {
  static int n = 0;
  auto p = std::filesystem::temp_directory_path() /
           ("tarnel-anigif-" + std::to_string(::getpid()) + "-" + std::to_string(n++) + ".gif");
  std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return p.string();
}

TEST(AniGif, SignatureIsCheckedWithoutRegardToCaseAndAnythingElseGivesNoFrames) {
  struct Case {
    const char* sig;
    bool loads;
  } cases[] = {{"GIF89a", true}, {"GIF89A", true}, {"gif87a", true}, {"GiF87A", true},
               {"GIF88a", false}, {"\x89PNG\r\n", false}};
  for (const auto& c : cases) {
    View t;
    auto bytes = ThreeFrames(10, 10, 10);
    ASSERT_TRUE(t.v->LoadAnimatedGIF_Array(bytes));  // a good image first: a bad one must drop it
    std::copy(c.sig, c.sig + 6, bytes.begin());
    const std::string path = TempFile(bytes);
    EXPECT_EQ(t.v->LoadAnimatedGIF_File(path), c.loads) << c.sig;
    EXPECT_EQ(t.v->FrameCount(), c.loads ? 3 : 0) << c.sig;
    EXPECT_EQ(t.v->LoopsRemaining(), c.loads ? 0 : -1) << c.sig;
    std::filesystem::remove(path);
  }
  View t;
  EXPECT_FALSE(t.v->LoadAnimatedGIF_File("/nonexistent/x.gif"));
  const std::vector<uint8_t> tooShort = {'G', 'I', 'F', '8', '9', 'a', 1, 0};
  EXPECT_FALSE(t.v->LoadAnimatedGIF_Array(tooShort));
  EXPECT_EQ(t.v->Action(), 0);
}

TEST(AniGif, TheSameBytesAreDecodedOnceAndOtherBytesGetTheirOwnFrames) {
  View t;
  const auto red = Gif({Solid(4, 4, 0, 10)}), blue = Gif({Solid(4, 4, 2, 10)});
  ASSERT_EQ(red.size(), blue.size());
  ASSERT_TRUE(t.v->LoadAnimatedGIF_Array(red));
  const PicturePtr first = t.v->Frames();
  for (const auto* bytes : {&blue, &ThreeFramesKept(), &Gif4x4Green()}) ASSERT_TRUE(t.v->LoadAnimatedGIF_Array(*bytes));
  EXPECT_EQ(t.v->Frames()->Pixel(0, 0, 0), 0xFF00FF00u);
  ASSERT_TRUE(t.v->LoadAnimatedGIF_Array(blue));
  EXPECT_EQ(t.v->Frames()->Pixel(0, 0, 0), 0xFF0000FFu);
  ASSERT_TRUE(t.v->LoadAnimatedGIF_Array(red));  // four images ago: decoded again
  EXPECT_EQ(t.v->Frames()->Pixel(0, 0, 0), 0xFFFF0000u);
  EXPECT_NE(t.v->Frames(), first);
  const PicturePtr again = t.v->Frames();
  ASSERT_TRUE(t.v->LoadAnimatedGIF_Array(red));
  EXPECT_EQ(t.v->Frames(), again);
}

TEST(AniGif, KeptFramesComeBackAsDecodedWithFewOrManyColours) {
  // Frame 1: 255 colours on the left half and the clear right half, 256 in
  // all. Frame 2 adds 256 others on the right half over it: 511 colours
  // composed, more than one byte a pixel can index.
  auto ramp = [](int k) {
    std::vector<Color> pal;
    for (int i = 0; i < 256; ++i) pal.push_back({static_cast<uint8_t>(i), static_cast<uint8_t>(k), 0});
    return pal;
  };
  FrameSpec left = Solid(16, 16, 0, 10), right = Solid(16, 16, 0, 10, 16, 0);
  for (int i = 0; i < 256; ++i) {
    left.indices[i] = static_cast<uint8_t>(i % 255);
    right.indices[i] = static_cast<uint8_t>(i);
  }
  left.localPalette = ramp(60);
  right.localPalette = ramp(200);
  const auto bytes = Gif({left, right}, -1, 32, 16);
  const auto expected = gif::Decode(bytes, AniGifDecodeOptions());
  ASSERT_TRUE(expected);
  ASSERT_EQ(expected->frames.size(), 2u);
  View t;
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(t.v->LoadAnimatedGIF_Array(bytes));
    const PicturePtr shown = t.v->Frames();
    ASSERT_EQ(shown->frames.size(), 2u);
    for (size_t f = 0; f < 2; ++f) EXPECT_EQ(shown->frames[f].rgba, expected->frames[f].rgba) << round << " " << f;
    // Another image in between: the first comes back from what was kept.
    ASSERT_TRUE(t.v->LoadAnimatedGIF_Array(Gif4x4Green()));
  }
}

TEST(AniGif, CanvasCoversEveryFrameNotTheHeaderScreen) {
  View t;
  // The header says 2 x 2; the frames reach x 13 and y 10.
  ASSERT_TRUE(t.v->LoadAnimatedGIF_Array(Gif({Solid(5, 4, 0, 10, 8, 6), Solid(3, 10, 1, 10)}, -1, 2, 2)));
  EXPECT_EQ(t.v->ActualWidth(), 13);
  EXPECT_EQ(t.v->ActualHeight(), 10);
  EXPECT_EQ(t.v->Frames()->width, 13);
  EXPECT_EQ(t.v->Frames()->height, 10);
}

TEST(AniGif, EachFrameStaysItsDelayButNeverLessThanMinFrameDelay) {
  View t;
  // Delays 0, 30 and 200 ms; MinFrameDelay 50: the frames stay 50, 50, 200.
  ASSERT_TRUE(t.v->LoadAnimatedGIF_Array(ThreeFrames(0, 3, 20)));
  EXPECT_EQ(t.v->MinFrameDelay(), 50);
  EXPECT_EQ(t.v->Action(), 1);
  EXPECT_EQ(t.v->CurrentFrame(), 1);
  const int expected[] = {50, 50, 200, 50, 50};
  for (int i = 0; i < 5; ++i) {
    const int shown = i % 3 + 1;
    t.loop->Advance(expected[i] - 1);
    EXPECT_EQ(t.v->CurrentFrame(), shown) << "step " << i;
    t.loop->Advance(1);
    EXPECT_EQ(t.v->CurrentFrame(), shown % 3 + 1) << "step " << i;
  }
  EXPECT_EQ(t.loopsEnded, 0);  // no loop count in the file: endless
  EXPECT_EQ(t.v->LoopsRemaining(), 0);

  t.v->SetMinFrameDelay(5);
  EXPECT_EQ(t.v->MinFrameDelay(), 10);
  EXPECT_EQ(t.v->FrameTime(1), 10);  // a delay of 0 stays 10 ms
  t.v->SetMinFrameDelay(40000);
  EXPECT_EQ(t.v->MinFrameDelay(), 32700);
  EXPECT_EQ(t.v->FrameTime(3), 32700);
}

TEST(AniGif, LoopsPlaysThePassesCountsDownStopsAndReportsTheEnd) {
  View t;
  ASSERT_TRUE(t.v->LoadAnimatedGIF_Array(ThreeFrames(5, 5, 5)));  // 50 ms each
  t.v->SetLoops(-2);  // kept as its absolute value
  EXPECT_EQ(t.v->Loops(), 2);
  t.v->SetAction(4);
  EXPECT_EQ(t.v->LoopsRemaining(), 2);
  t.loop->Advance(150);  // frames 1, 2, 3 and back to 1: the second pass
  EXPECT_EQ(t.v->LoopsRemaining(), 1);
  EXPECT_EQ(t.v->CurrentFrame(), 1);
  EXPECT_EQ(t.loopsEnded, 0);
  t.loop->Advance(149);
  EXPECT_EQ(t.v->CurrentFrame(), 3);
  EXPECT_EQ(t.loopsEnded, 0);
  t.loop->Advance(1);
  EXPECT_EQ(t.loopsEnded, 1);
  EXPECT_EQ(t.v->Action(), 0);
  EXPECT_EQ(t.v->CurrentFrame(), 0);  // stopped: nothing on show
  EXPECT_EQ(t.v->LoopsRemaining(), 2);
  EXPECT_EQ(t.reports, (std::vector<int>{3, 3}));  // the last frame put on show, once per pass
  EXPECT_FALSE(t.TimerArmed());

  // The file's own loop count is read on load.
  ASSERT_TRUE(t.v->LoadAnimatedGIF_Array(ThreeFrames(10, 10, 10, 3)));
  EXPECT_EQ(t.v->Loops(), 3);
}

TEST(AniGif, ASingleFrameShowsAndPlayStartsNoTimer) {
  View t;
  ASSERT_TRUE(t.v->LoadAnimatedGIF_Array(Gif({Solid(4, 4, 1, 10)})));
  EXPECT_EQ(t.v->FrameCount(), 1);
  EXPECT_EQ(t.v->CurrentFrame(), 1);
  ASSERT_NE(t.v->AnimatedGIF(), nullptr);
  EXPECT_EQ(t.v->AnimatedGIF()->Pixel(0, 2, 2), 0xFF00FF00u);
  t.v->SetAction(1);
  EXPECT_EQ(t.v->Action(), 0);
  EXPECT_FALSE(t.TimerArmed());
  EXPECT_EQ(t.v->CurrentFrame(), 1);
}

TEST(AniGif, ActionsStepPauseRestartAndStopOnlyWithAnImageInUserMode) {
  View t;
  t.v->SetAction(1);  // nothing loaded
  EXPECT_EQ(t.v->Action(), 0);
  EXPECT_FALSE(t.TimerArmed());

  t.v->SetDelayAnimation(AniGif::kDelayLoadNoStart);
  ASSERT_TRUE(t.v->LoadAnimatedGIF_Array(ThreeFrames(10, 10, 10)));
  EXPECT_EQ(t.v->Action(), 0);  // bit 1 keeps a fresh load from starting
  EXPECT_EQ(t.v->CurrentFrame(), 1);
  EXPECT_FALSE(t.TimerArmed());

  t.v->SetAction(2);  // pause needs a running or paused view
  EXPECT_EQ(t.v->Action(), 0);
  t.v->SetAction(3);
  EXPECT_EQ(t.v->Action(), 2);
  EXPECT_EQ(t.v->CurrentFrame(), 2);
  t.v->SetAction(3);
  t.v->SetAction(3);
  EXPECT_EQ(t.v->CurrentFrame(), 1);  // steps wrap
  t.v->SetAction(1);
  EXPECT_EQ(t.v->Action(), 1);
  t.loop->Advance(100);
  EXPECT_EQ(t.v->CurrentFrame(), 2);
  t.v->SetAction(2);
  t.loop->Advance(1000);
  EXPECT_EQ(t.v->CurrentFrame(), 2);
  EXPECT_EQ(t.v->Action(), 2);
  t.v->SetAction(4);
  EXPECT_EQ(t.v->CurrentFrame(), 1);
  EXPECT_EQ(t.v->Action(), 1);
  t.v->SetAction(7);  // out of range: ignored
  EXPECT_EQ(t.v->Action(), 1);
  t.v->SetAction(0);
  EXPECT_EQ(t.v->CurrentFrame(), 0);
  EXPECT_EQ(t.v->Action(), 0);

  t.v->SetUserMode(false);  // the design view plays nothing
  t.v->SetAction(4);
  EXPECT_EQ(t.v->Action(), 0);
  EXPECT_FALSE(t.TimerArmed());
}

TEST(AniGif, HidingPausesAndShowingPlaysOn) {
  View t;
  ASSERT_TRUE(t.v->LoadAnimatedGIF_Array(ThreeFrames(10, 10, 10)));
  t.loop->Advance(100);
  EXPECT_EQ(t.v->CurrentFrame(), 2);
  t.v->SetVisible(false);
  EXPECT_EQ(t.v->Action(), 2);
  t.loop->Advance(1000);
  EXPECT_EQ(t.v->CurrentFrame(), 2);
  t.v->SetVisible(true);
  EXPECT_EQ(t.v->Action(), 1);
  t.loop->Advance(100);
  EXPECT_EQ(t.v->CurrentFrame(), 3);
  // A view the user paused stays paused when shown again.
  t.v->SetAction(2);
  t.v->SetVisible(false);
  t.v->SetVisible(true);
  EXPECT_EQ(t.v->Action(), 2);
}

// A 3 x 2 frame with six colours, to tell every flip apart.
std::vector<uint8_t> SixColours() {
  GifSpec s;
  s.width = 3;
  s.height = 2;
  s.globalPalette = std::vector<Color>{{255, 0, 0}, {0, 255, 0}, {0, 0, 255},
                                       {255, 255, 0}, {0, 255, 255}, {255, 0, 255}};
  FrameSpec f = Solid(3, 2, 0, 10);
  f.indices = {0, 1, 2, 3, 4, 5};
  FrameSpec g = f;
  g.indices = {5, 4, 3, 2, 1, 0};
  s.frames = {f, g};
  return gif_test::WriteGif(s);
}

TEST(AniGif, MirroringFlipsEveryFrameAndKeepsTheStateItFound) {
  View t;
  ASSERT_TRUE(t.v->LoadAnimatedGIF_Array(SixColours()));
  auto at = [&](int x, int y) { return t.v->Frames()->Pixel(0, x, y) & 0xFFFFFF; };
  EXPECT_EQ(at(0, 0), 0xFF0000u);
  EXPECT_EQ(at(2, 1), 0xFF00FFu);
  struct Case {
    int bits;
    uint32_t topLeft, topRight, bottomLeft;
  } cases[] = {{1, 0x0000FF, 0xFF0000, 0xFF00FF},
               {2, 0xFFFF00, 0xFF00FF, 0xFF0000},
               {3, 0xFF00FF, 0xFFFF00, 0x0000FF},
               {0, 0xFF0000, 0x0000FF, 0xFFFF00}};
  for (const auto& c : cases) {
    t.v->SetMirrored(c.bits);
    EXPECT_EQ(t.v->Mirrored(), c.bits);
    EXPECT_EQ(at(0, 0), c.topLeft) << c.bits;
    EXPECT_EQ(at(2, 0), c.topRight) << c.bits;
    EXPECT_EQ(at(0, 1), c.bottomLeft) << c.bits;
  }
  t.v->SetMirrored(4);  // out of range: ignored
  EXPECT_EQ(t.v->Mirrored(), 0);
  // Flipped while playing: plays on from the same frame; while paused: stays paused.
  t.loop->Advance(100);
  ASSERT_EQ(t.v->CurrentFrame(), 2);
  t.v->SetMirrored(1);
  EXPECT_EQ(t.v->Action(), 1);
  EXPECT_EQ(t.v->CurrentFrame(), 2);
  EXPECT_EQ(t.v->Frames()->Pixel(1, 0, 0) & 0xFFFFFF, 0xFFFF00u);  // frame 2 flipped too
  t.v->SetAction(2);
  t.v->SetMirrored(2);
  EXPECT_EQ(t.v->Action(), 2);
  t.loop->Advance(500);
  EXPECT_EQ(t.v->CurrentFrame(), 2);
}

TEST(AniGif, StretchModesSizeTheWidgetToWhatIsDrawn) {
  // Canvas 40 x 20 in widgets of 100 x 100 and 20 x 20.
  struct Case {
    int mode, W, H;
    Rect widget, drawn;
  } cases[] = {
      {0, 100, 100, {0, 0, 40, 20}, {0, 0, 40, 20}},  {1, 100, 100, {0, 0, 100, 50}, {0, 0, 100, 50}},
      {2, 100, 100, {0, 0, 100, 100}, {0, 0, 100, 100}}, {3, 100, 100, {0, 0, 40, 20}, {0, 0, 40, 20}},
      {4, 100, 100, {0, 0, 40, 20}, {0, 0, 40, 20}},  {0, 20, 20, {0, 0, 20, 20}, {0, 0, 40, 20}},
      {1, 20, 20, {0, 0, 20, 10}, {0, 0, 20, 10}},    {3, 20, 20, {0, 0, 20, 10}, {0, 0, 20, 10}},
  };
  const auto bytes = Gif({Solid(40, 20, 0, 10)}, -1, 40, 20);
  for (const auto& c : cases) {
    View t;
    // Loaded in a mode that leaves the widget alone, then switched.
    t.v->SetStretch(c.mode == 2 ? 0 : 2);
    ASSERT_TRUE(t.v->LoadAnimatedGIF_Array(bytes));
    t.v->Move(0, 0, c.W, c.H);
    t.v->SetStretch(c.mode);
    EXPECT_EQ(t.v->Bounds(), c.widget) << "mode " << c.mode << " in " << c.W;
    EXPECT_EQ(t.v->DrawnRect(), c.drawn) << "mode " << c.mode << " in " << c.W;
  }
  View t;
  t.v->SetStretch(9);  // out of range: ignored
  EXPECT_EQ(t.v->Stretch(), 1);
}

TEST(AniGif, TheFrameOnShowIsDrawnScaledAndMirroredOverTheForm) {
  sdl::Fonts fonts;
  View t;
  t.form.Move(0, 0, 120, 60);
  t.form.SetBackColor(kBlack);
  // Red on the left half, blue on the right of a 20 x 10 canvas, drawn at 100 x 50.
  FrameSpec f = Solid(20, 10, 0, 10);
  for (int y = 0; y < 10; ++y)
    for (int x = 10; x < 20; ++x) f.indices[y * 20 + x] = 2;
  t.v->Move(10, 5, 200, 50);
  ASSERT_TRUE(t.v->LoadAnimatedGIF_Array(Gif({f, Solid(20, 10, 1, 10)}, -1, 20, 10)));
  EXPECT_EQ(t.v->Bounds(), (Rect{10, 5, 100, 50}));
  auto px = [&](const RgbaImage& img, int x, int y) {
    const uint8_t* p = &img.pixels[(static_cast<size_t>(y) * img.width + x) * 4];
    return (uint32_t{p[0]} << 16) | (p[1] << 8) | p[2];
  };
  auto shot = sdl::RenderForm(t.form, fonts);
  ASSERT_TRUE(shot);
  EXPECT_EQ(px(*shot, 12, 7), 0xFF0000u);
  EXPECT_EQ(px(*shot, 107, 52), 0x0000FFu);
  EXPECT_EQ(px(*shot, 5, 30), 0x000000u);   // outside the view
  EXPECT_EQ(px(*shot, 112, 30), 0x000000u);
  t.v->SetMirrored(1);
  shot = sdl::RenderForm(t.form, fonts);
  EXPECT_EQ(px(*shot, 12, 7), 0x0000FFu);
  t.loop->Advance(100);  // frame 2: all green
  shot = sdl::RenderForm(t.form, fonts);
  EXPECT_EQ(px(*shot, 60, 30), 0x00FF00u);
  t.v->SetAction(0);  // stopped: nothing on show
  shot = sdl::RenderForm(t.form, fonts);
  EXPECT_EQ(px(*shot, 60, 30), 0x000000u);
  // The design view outlines the widget with a dotted frame.
  t.v->SetUserMode(false);
  shot = sdl::RenderForm(t.form, fonts);
  t.form.SetBackColor(kWhite);
  shot = sdl::RenderForm(t.form, fonts);
  EXPECT_EQ(px(*shot, 10, 5), 0x000000u);
  EXPECT_EQ(px(*shot, 11, 5), 0xFFFFFFu);
}

TEST(AniGif, OnePainterDrawsEveryFrameThroughOneTexture) {
  // A painter kept over many paints, as the window's: the animation takes
  // one texture whatever its frame count, and each paint shows the frame
  // on show, also when the frames come round again.
  sdl::Fonts fonts;
  View t;
  t.form.Move(0, 0, 8, 8);
  t.v->Move(0, 0, 4, 4);
  ASSERT_TRUE(t.v->LoadAnimatedGIF_Array(ThreeFrames(10, 10, 10)));
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_RGBA32);
  ASSERT_NE(surface, nullptr);
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  ASSERT_NE(renderer, nullptr);
  {
    sdl::Painter painter(renderer, fonts);
    auto shown = [&] {
      painter.Paint(t.form);
      SDL_RenderPresent(renderer);
      const uint8_t* p = static_cast<const uint8_t*>(surface->pixels) + surface->pitch + 4;
      return (uint32_t{p[0]} << 16) | (p[1] << 8) | p[2];
    };
    const uint32_t expected[] = {0xFF0000u, 0x00FF00u, 0x0000FFu};
    for (int step = 0; step < 7; ++step) {
      EXPECT_EQ(shown(), expected[step % 3]) << "step " << step;
      EXPECT_EQ(painter.CachedTextures(), 1u) << "step " << step;
      t.loop->Advance(100);
    }
  }
  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(surface);
}

TEST(AniGif, MouseEventsReachTheHandlersWhileEnabled) {
  View t;
  Desktop desktop;
  desktop.Register(t.form);
  t.form.Move(0, 0, 100, 100);
  t.v->Move(10, 10, 40, 40);
  std::vector<std::string> seen;
  t.v->on_mouse_down = [&](int b, int, int x, int y) {
    seen.push_back("down " + std::to_string(b) + " " + std::to_string(x) + "," + std::to_string(y));
  };
  t.v->on_mouse_up = [&](int, int, int, int) { seen.push_back("up"); };
  t.v->on_click = [&] { seen.push_back("click"); };
  desktop.MouseDown(t.form, 15, 20, button::kLeft, 0);
  desktop.MouseUp(t.form, 15, 20, button::kLeft, 0);
  EXPECT_EQ(seen, (std::vector<std::string>{"down 1 5,10", "up", "click"}));
  seen.clear();
  t.v->SetEnabledProperty(false);
  desktop.MouseDown(t.form, 15, 20, button::kLeft, 0);
  desktop.MouseUp(t.form, 15, 20, button::kLeft, 0);
  EXPECT_TRUE(seen.empty());
  t.v->SetMousePointerValue(99);
  EXPECT_EQ(t.v->GetMousePointer(), MousePointer::Hand);
  desktop.Unregister(t.form);
}

TEST(AniGif, PersistedPropertiesRoundTripWithTheirDefaults) {
  View t;
  PropertyBag empty;
  t.v->ReadProperties(empty);
  EXPECT_TRUE(t.v->Enabled());
  EXPECT_EQ(t.v->Stretch(), 1);
  EXPECT_EQ(t.v->MinFrameDelay(), 50);
  EXPECT_EQ(t.v->Mirrored(), 0);
  EXPECT_EQ(t.v->DelayAnimation(), 1);
  EXPECT_EQ(t.v->MousePointerValue(), 0);
  EXPECT_EQ(t.v->FrameCount(), 0);
  EXPECT_EQ(t.v->DesignChanges(), 0);

  // In the design view the bytes are kept for saving.
  View design;
  design.v->SetUserMode(false);
  const auto bytes = ThreeFrames(10, 10, 10, 4);
  ASSERT_TRUE(design.v->LoadAnimatedGIF_Array(bytes));
  std::vector<std::string> changed;
  design.v->on_property_changed = [&](const std::string& k) { changed.push_back(k); };
  design.v->SetStretch(2);
  design.v->SetStretch(2);  // same value: nothing
  design.v->SetMinFrameDelay(120);
  design.v->SetLoops(7);
  design.v->SetMirrored(3);
  design.v->SetDelayAnimation(2);
  design.v->SetEnabledProperty(false);
  design.v->SetMousePointerValue(99);
  design.v->SetMouseIcon("icon bytes");
  EXPECT_EQ(changed, (std::vector<std::string>{"Stretch", "Delay", "Loops", "Mirror", "DelayLoad", "Enabled",
                                               "MousePointer", "MouseIcon"}));
  EXPECT_EQ(design.v->DesignChanges(), 8);
  PropertyBag bag;
  design.v->WriteProperties(bag);
  EXPECT_EQ(bag.Read("GIF"), std::string(bytes.begin(), bytes.end()));
  EXPECT_EQ(bag.Read("Delay"), "120");

  View run;
  run.v->ReadProperties(bag);
  EXPECT_FALSE(run.v->Enabled());
  EXPECT_EQ(run.v->Stretch(), 2);
  EXPECT_EQ(run.v->MinFrameDelay(), 120);
  EXPECT_EQ(run.v->Loops(), 7);  // the saved count wins over the file's 4
  EXPECT_EQ(run.v->Mirrored(), 3);
  EXPECT_EQ(run.v->DelayAnimation(), 2);
  EXPECT_EQ(run.v->MousePointerValue(), 99);
  EXPECT_EQ(run.v->MouseIcon(), "icon bytes");
  EXPECT_EQ(run.v->FrameCount(), 3);
  EXPECT_EQ(run.v->Action(), 0);  // DelayLoad bit 1: not started
  EXPECT_TRUE(run.v->ImageBytes().empty());  // released at run time
  EXPECT_EQ(run.v->DesignChanges(), 0);

  PropertyBag old;
  old.WriteNumber("DelayLoad", -1);
  old.WriteNumber("Delay", 3);
  old.Write("Stretch", "x");
  old.Write("GIF", std::string(bytes.begin(), bytes.end()));
  View legacy;
  legacy.v->ReadProperties(old);
  EXPECT_EQ(legacy.v->DelayAnimation(), 1);
  EXPECT_EQ(legacy.v->MinFrameDelay(), 10);
  EXPECT_EQ(legacy.v->Stretch(), 1);
  EXPECT_EQ(legacy.v->Loops(), 4);
  EXPECT_EQ(legacy.v->Action(), 1);  // a loaded design image starts by itself
}

// Files of the public suites: the frames are the decoder's own composition
// and each stays for its delay from the suite's description.
std::map<std::string, std::map<std::string, std::string>> ReadConf(const std::filesystem::path& p) {
  std::map<std::string, std::map<std::string, std::string>> out;
  std::ifstream in(p);
  std::string line, section;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      section = line.substr(1, line.find(']') - 1);
      continue;
    }
    auto eq = line.find(" = ");
    if (eq != std::string::npos) out[section][line.substr(0, eq)] = line.substr(eq + 3);
  }
  return out;
}

std::vector<std::string> Split(const std::string& s) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at <= s.size()) {
    size_t comma = s.find(',', at);
    out.push_back(s.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  return out;
}

void CheckAgainstDecoder(AniGif& v, const std::vector<uint8_t>& bytes, const std::string& name) {
  gif::Options o;
  o.canvasFromFrames = true;
  o.skipImagesWithoutData = true;
  o.firstRestorePreviousAsNone = true;
  auto anim = gif::Decode(bytes, o);
  ASSERT_TRUE(anim) << name;
  ASSERT_EQ(v.FrameCount(), static_cast<int>(anim->frames.size())) << name;
  EXPECT_EQ(v.ActualWidth(), anim->width) << name;
  for (size_t i = 0; i < anim->frames.size(); ++i)
    EXPECT_EQ(v.Frames()->frames[i].rgba, anim->frames[i].rgba) << name << " frame " << i;
}

TEST(AniGifSuites, PygifAnimationsStepAtTheirDelaysAndLoopCounts) {
  GIF_SUITE_ROOT_OR_SKIP(root);
  int checked = 0;
  for (const auto& e : std::filesystem::directory_iterator(root / "pygif")) {
    if (e.path().extension() != ".conf") continue;
    auto conf = ReadConf(e.path());
    auto& cfg = conf["config"];
    const auto gifPath = e.path().parent_path() / cfg["input"];
    const auto frames = Split(cfg["frames"]);
    const std::string loops = cfg["loop-count"];
    const std::string name = e.path().stem().string();
    if (!std::filesystem::exists(gifPath) || cfg["force-animation"] == "yes") continue;
    const auto bytes = gif_test::ReadFile(gifPath);
    View t;
    t.v->SetMinFrameDelay(10);
    if (!t.v->LoadAnimatedGIF_Array(bytes)) continue;  // the damaged files have their own tests
    CheckAgainstDecoder(*t.v, bytes, name);
    if (loops != "0" && t.v->FrameCount() == static_cast<int>(frames.size())) {
      EXPECT_EQ(t.v->Loops(), loops == "infinite" ? 0 : std::stoi(loops)) << name;
    }
    if (t.v->FrameCount() < 2 || t.v->FrameCount() != static_cast<int>(frames.size())) continue;
    // One pass, frame by frame, on the virtual clock.
    for (int n = 1; n <= t.v->FrameCount(); ++n) {
      const std::string d = conf[frames[n - 1]].count("delay") ? conf[frames[n - 1]]["delay"] : "0";
      const int ms = std::max(10, std::stoi(d) * 10);
      ASSERT_EQ(t.v->CurrentFrame(), n) << name;
      t.loop->Advance(ms - 1);
      EXPECT_EQ(t.v->CurrentFrame(), n) << name << " frame " << n;
      t.loop->Advance(1);
    }
    const bool oneLoop = t.v->Loops() == 1;
    EXPECT_EQ(t.v->CurrentFrame(), oneLoop ? 0 : 1) << name;
    EXPECT_EQ(t.loopsEnded, oneLoop ? 1 : 0) << name;
    ++checked;
  }
  EXPECT_GE(checked, 3);
}

TEST(AniGifSuites, PeterdnFilesLoopAsTheyAskAndMatchTheDecoder) {
  GIF_SUITE_ROOT_OR_SKIP(root);
  int checked = 0;
  for (const auto& e : std::filesystem::directory_iterator(root / "peterdn" / "gifs")) {
    if (e.path().extension() != ".gif") continue;
    const std::string name = e.path().stem().string();
    const auto bytes = gif_test::ReadFile(e.path());
    View t;
    ASSERT_TRUE(t.v->LoadAnimatedGIF_Array(bytes)) << name;
    CheckAgainstDecoder(*t.v, bytes, name);
    if (t.v->FrameCount() < 2) continue;
    // The "loop" files loop for ever; the others carry no count and keep
    // the view's own (0 for a fresh view: endless too).
    EXPECT_EQ(t.v->Loops(), 0) << name;
    int64_t pass = 0;
    for (int n = 1; n <= t.v->FrameCount(); ++n) pass += t.v->FrameTime(n);
    t.v->SetLoops(2);
    t.v->SetAction(4);
    t.loop->Advance(2 * pass - 1);
    EXPECT_EQ(t.loopsEnded, 0) << name;
    EXPECT_EQ(t.v->CurrentFrame(), t.v->FrameCount()) << name;
    t.loop->Advance(1);
    EXPECT_EQ(t.loopsEnded, 1) << name;
    ++checked;
  }
  EXPECT_GE(checked, 5);
}

}  // namespace
}  // namespace platform::ui
