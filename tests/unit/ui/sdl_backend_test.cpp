// The SDL backend under the dummy video driver: software rendering of forms
// (pictures, z-order, canvases, Chinese text), and SDL events reaching the
// model's handlers.
#include <SDL.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/sdl/backend.h"
#include "platform/sdl/fonts.h"
#include "platform/sdl/painter.h"
#include "support/sdl_events.h"

namespace platform::sdl {
namespace {

using ui::Rgb;

// 0xAARRGGBB of an opaque colour given as a model colour.
using sdl_test::PushClick;

// Alpha is forced to 0xFF and the three channels are shifted into place, so Rgb(0, 0, 255) becomes
// 0xFF0000FF, the form a screenshot pixel takes.
uint32_t Argb(ui::Color c) {
  return 0xFF000000u | (ui::RedOf(c) << 16) | (ui::GreenOf(c) << 8) | ui::BlueOf(c);
}

TEST(SdlFonts, AChineseFaceIsFoundAndCoversTheTableTexts) {
  Fonts fonts;
  // Ok() is false when the font lookup finds no CJK face, so every other check here depends on
  // this assertion.
  ASSERT_TRUE(fonts.Ok()) << "no CJK font found through fontconfig";
  EXPECT_TRUE(fonts.Chinese());
  EXPECT_EQ(fonts.Complaint(), "");
  TTF_Font* f = fonts.Get(12, false);
  ASSERT_NE(f, nullptr);
  // The list mixes Chinese characters, a full-width exclamation mark and ASCII 'A', so one face
  // has to cover both scripts.
  for (Uint32 cp : {0x8B66u /*警*/, 0x544Au /*告*/, 0x724Cu /*牌*/, 0xFF01u /*！*/, 0x41u})
    EXPECT_TRUE(TTF_GlyphIsProvided32(f, cp)) << std::hex << cp;
  // Twelve points are sixteen pixels at 96 dpi: a Chinese character is about
  // that wide.
  int w = fonts.TextWidth("牌", 12, false);
  EXPECT_GE(w, 14);
  EXPECT_LE(w, 18);
  // The limit of 4 * w + 1 leaves room for exactly four characters of width w, so the first line
  // must hold the first four characters. Checking every line's width shows that wrapping never
  // produces a line over the limit.
  auto lines = fonts.Wrap("一二三四五六 seven eight", 12, false, 4 * w + 1);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "一二三四");
  for (const auto& l : lines) EXPECT_LE(fonts.TextWidth(l, 12, false), 4 * w + 1) << l;
}

TEST(SdlPainter, DrawsPicturesInZOrderInsideTheirCanvas) {
  Fonts fonts;
  ui::Form f("MainForm");
  f.Move(0, 0, 200, 150);
  f.SetBackColor(Rgb(0, 0, 0));
  // The canvas sits at (20, 10), and its children are placed relative to it, so the screen checks
  // below add that offset.
  auto* pic1 = f.Create<ui::Canvas>("Pic1");
  pic1->Move(20, 10, 100, 100);
  pic1->SetBackColor(Rgb(0, 0, 255));
  auto* red = f.Create<ui::Image>("Red", -1, pic1);
  red->SetPicture(ui::Picture::Solid(40, 40, 0xFFFF0000));
  red->Move(0, 0);
  auto* green = f.Create<ui::Image>("Green", -1, pic1);
  green->SetPicture(ui::Picture::Solid(40, 40, 0xFF00FF00));
  green->Move(20, 20);
  // Partly outside the canvas: clipped at its edge.
  auto* white = f.Create<ui::Image>("White", -1, pic1);
  white->SetPicture(ui::Picture::Solid(50, 10, 0xFFFFFFFF));
  white->Move(80, 90);
  auto* stretched = f.Create<ui::Image>("Stretched");
  stretched->SetStretch(true);
  stretched->Move(150, 0, 40, 120);
  stretched->SetPicture(ui::Picture::Solid(2, 2, 0xFFFFFF00));
  auto* hidden = f.Create<ui::Image>("Hidden");
  hidden->SetPicture(ui::Picture::Solid(200, 150, 0xFFFFFFFF));
  hidden->SetVisible(false);

  auto shot = RenderForm(f, fonts);
  ASSERT_TRUE(shot);
  ASSERT_EQ(shot->width, 200);
  // (5, 5) lies outside the canvas and every visible image, so it shows the form's black back
  // colour. It also shows that the hidden full-size white image draws nothing.
  EXPECT_EQ(shot->At(5, 5), Argb(Rgb(0, 0, 0)));
  EXPECT_EQ(shot->At(25, 15), 0xFFFF0000u);
  // Canvas-local (30, 30) is inside both red (0 to 39) and green (20 to 59), so the colour there
  // shows which image was drawn last.
  EXPECT_EQ(shot->At(20 + 30, 10 + 30), 0xFF00FF00u) << "the later widget is in front";
  // Local (90, 50) is past both coloured squares but inside the canvas, so it shows the canvas's
  // blue.
  EXPECT_EQ(shot->At(20 + 90, 10 + 50), Argb(Rgb(0, 0, 255)));
  EXPECT_EQ(shot->At(20 + 95, 10 + 95), 0xFFFFFFFFu);
  // Local (105, 95) is still inside the white image (80 to 129), but the canvas ends at 100, so
  // the form's black shows through.
  EXPECT_EQ(shot->At(20 + 105, 10 + 95), Argb(Rgb(0, 0, 0))) << "clipped by the canvas";
  // The stretched area covers x 150 to 189 and y 0 to 119, so its last pixel being yellow shows
  // the 2 x 2 picture fills the whole area.
  EXPECT_EQ(shot->At(189, 119), 0xFFFFFF00u);

  // After ZOrder(0) the overlap point shows red, so red is drawn after green.
  red->ZOrder(0);
  shot = RenderForm(f, fonts);
  EXPECT_EQ(shot->At(20 + 30, 10 + 30), 0xFFFF0000u);
  pic1->SetVisible(false);
  shot = RenderForm(f, fonts);
  EXPECT_EQ(shot->At(25, 15), Argb(Rgb(0, 0, 0))) << "a hidden canvas hides its children";
}

// A picture decoded on demand is decoded when first drawn, never before;
// once its texture exists it keeps no second copy of its pixels, and a
// later screenshot (another renderer) decodes it again, drawing the same.
TEST(SdlPainter, APictureDecodedOnDemandIsDecodedWhenDrawnAndNotKeptBesideItsTexture) {
  Fonts fonts;
  int decodes = 0;
  // The decode counter is captured by reference and records every time the picture's pixels are
  // produced.
  auto lazy = ui::Picture::Lazy(30, 20, [&decodes] {
    ++decodes;
    return std::vector<uint8_t>(30 * 20 * 4, 0xFF);  // opaque white
  });
  ASSERT_NE(lazy, nullptr);
  EXPECT_EQ(lazy->frames.size(), 1u);
  ui::Form f("MainForm");
  f.Move(0, 0, 60, 40);
  f.SetBackColor(Rgb(0, 0, 0));
  auto* image = f.Create<ui::Image>("Lazy");
  image->SetPicture(lazy);
  image->Move(10, 10);
  EXPECT_EQ(image->Width(), 30);  // its size without decoding
  EXPECT_EQ(decodes, 0);

  // A software renderer on a surface the test owns lets the pixels be read back directly. With
  // RGBA32 byte order, opaque white reads as 0xFFFFFFFF whatever the endianness.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 60, 40, 32, SDL_PIXELFORMAT_RGBA32);
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  {
    Painter painter(renderer, fonts);
    painter.Paint(f);
    // Painting twice with one painter must reuse the texture, so the decode count stays at one.
    painter.Paint(f);
    EXPECT_EQ(decodes, 1);
    SDL_RenderPresent(renderer);
    uint32_t px = 0;
    // This reads the pixel at (15, 15) by stepping surface->pitch bytes per row and four bytes per
    // pixel.
    std::memcpy(&px, static_cast<uint8_t*>(surface->pixels) + 15 * surface->pitch + 15 * 4, 4);
    EXPECT_EQ(px, 0xFFFFFFFFu);
  }
  // The painter and its renderer are gone at this point. RenderForm below draws with a renderer of
  // its own, which has to decode again, so the count becomes two.
  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(surface);

  auto shot = RenderForm(f, fonts);
  ASSERT_TRUE(shot);
  EXPECT_EQ(decodes, 2);
  EXPECT_EQ(shot->At(15, 15), 0xFFFFFFFFu);
  EXPECT_EQ(shot->At(5, 5), Argb(Rgb(0, 0, 0)));
  // Pictures given their pixels keep them.
  auto solid = ui::Picture::Solid(2, 2, 0xFF112233);
  // A solid picture's pixels survive ReleasePixels: 2 x 2 pixels at four bytes each are 16 bytes.
  solid->ReleasePixels();
  EXPECT_EQ(solid->Pixels(0).size(), 16u);
  EXPECT_EQ(solid->Pixel(0, 1, 1), 0xFF112233u);
}

TEST(SdlPainter, DrawsChineseLabelTextInItsColour) {
  Fonts fonts;
  ASSERT_TRUE(fonts.Ok());
  ui::Form f("MainForm");
  f.Move(0, 0, 120, 40);
  f.SetBackColor(ui::kWhite);
  auto* lbl = f.Create<ui::Label>("Location");
  lbl->Move(0, 0, 120, 40);
  lbl->SetTransparent(true);
  lbl->SetFontSize(14);
  lbl->SetForeColor(Rgb(255, 0, 0));
  // The thresholds count only clearly red pixels (red above 200, green and blue below 60), so the
  // white background and paler edge pixels are not counted.
  auto redPixels = [&] {
    auto shot = RenderForm(f, fonts);
    int n = 0;
    for (int y = 0; y < shot->height; ++y)
      for (int x = 0; x < shot->width; ++x) {
        uint32_t p = shot->At(x, y);
        if (((p >> 16) & 0xFF) > 200 && ((p >> 8) & 0xFF) < 60 && (p & 0xFF) < 60) ++n;
      }
    return n;
  };
  // With no caption set, nothing red is drawn.
  EXPECT_EQ(redPixels(), 0);
  lbl->SetCaption("一");
  int one = redPixels();
  lbl->SetCaption("警告");
  int two = redPixels();
  // A missing glyph would draw the same box for both texts; real glyphs
  // differ, and the one-stroke character has the fewest pixels.
  EXPECT_GT(one, 5);
  EXPECT_GT(two, 3 * one);
}

TEST(SdlBackend, ShowsFormsAndTurnsSdlEventsIntoHandlerCalls) {
  auto loop = Loop::Virtual();
  ui::Desktop desktop;
  Backend backend(*loop, desktop);
  std::string error;
  ASSERT_TRUE(backend.Start(&error)) << error;
  // Under the dummy video driver the backend reports itself headless.
  EXPECT_TRUE(backend.Headless());

  ui::Form f("MainForm");
  desktop.Register(f);
  f.SetBorderless(true);
  f.SetKeyPreview(true);
  f.Move(0, 0, 300, 200);
  auto* an = f.Create<ui::Image>("AnNiu", 2);
  an->SetPicture(ui::Picture::Solid(55, 31, 0xFF808080));
  an->Move(100, 50);
  auto* chat = f.Create<ui::TextBox>("Chat");
  chat->Move(10, 150, 250, 26);
  std::vector<std::string> log;
  an->on_mouse_down = [&](int b, int, int x, int y) {
    log.push_back("down " + std::to_string(b) + " " + std::to_string(x) + "," + std::to_string(y));
  };
  an->on_click = [&] { log.push_back("click"); };
  f.on_key_down = [&](int& k, int) { log.push_back("key " + std::to_string(k)); };

  // No window exists before Show; the window is created during the Dispatch that follows.
  EXPECT_EQ(backend.WindowId(f), 0u);
  f.Show();
  backend.Dispatch();
  uint32_t id = backend.WindowId(f);
  ASSERT_NE(id, 0u);
  EXPECT_FALSE(f.Dirty()) << "drawn";
  EXPECT_FALSE(desktop.AnyDirty());
  // MaxWaitMs is 100 when nothing is dirty. A visibility change makes the desktop dirty, so it
  // drops to 0 until the next Dispatch draws the change.
  EXPECT_EQ(backend.MaxWaitMs(), 100) << "idle: the loop may sleep";
  an->SetVisible(false);
  EXPECT_EQ(backend.MaxWaitMs(), 0) << "a change is drawn at once";
  an->SetVisible(true);
  backend.Dispatch();

  // The image sits at (100, 50), so a click at window (110, 60) reaches it as image-local (10,
  // 10).
  SDL_Event e = PushClick(id, SDL_BUTTON_LEFT, 110, 60);
  SDL_Event k{};
  k.type = SDL_KEYDOWN;
  k.key.windowID = id;
  k.key.keysym.sym = SDLK_F1;
  SDL_PushEvent(&k);
  backend.Dispatch();
  // Events are handled in the order they were pushed. With key preview on, the form's handler
  // receives F1 as virtual key 112.
  EXPECT_EQ(log, (std::vector<std::string>{"down 1 10,10", "click", "key 112"}));

  chat->SetFocus();
  SDL_Event t{};
  t.type = SDL_TEXTINPUT;
  t.text.windowID = id;
  // SDL_strlcpy is bounded by the size of the event's text field. The UTF-8 text goes to the text
  // box that has focus.
  SDL_strlcpy(t.text.text, "你好", sizeof t.text.text);
  SDL_PushEvent(&t);
  backend.Dispatch();
  EXPECT_EQ(chat->Text(), "你好");

  // A borderless window dragged by its drag area follows the mouse.
  an->on_mouse_down = [&](int, int, int, int) { f.BeginMoveDrag(); };
  e.type = SDL_MOUSEBUTTONDOWN;
  SDL_PushEvent(&e);
  backend.Dispatch();
  EXPECT_FALSE(f.MoveDragRequested()) << "the backend took the drag over";
  log.clear();
  an->on_mouse_up = [&](int, int, int, int) { log.push_back("up"); };
  e.type = SDL_MOUSEBUTTONUP;
  SDL_PushEvent(&e);
  backend.Dispatch();
  EXPECT_TRUE(log.empty()) << "the window move took the release";
  // After the release ends the window move, no widget is left holding mouse capture.
  EXPECT_EQ(desktop.Captured(), nullptr);

  f.Hide();
  backend.Dispatch();
  EXPECT_FALSE(desktop.AnyDirty());
  an->SetLeft(5);
  backend.Dispatch();
  // Moving a widget on a hidden form does not leave the desktop dirty after Dispatch.
  EXPECT_FALSE(desktop.AnyDirty()) << "changes on a hidden form do not keep the loop awake";
}

// What a player does with the keyboard, the mouse and the window manager
// reaches the model as the table reads it: each SDL key as its virtual-key
// code (keys the table has no use for are dropped), Shift, Ctrl and Alt as
// the shift mask, the right button (which plays the raised cards) and the
// middle one, the wheel scrolling a list three rows a notch, a window moved
// by the window manager, and its close box asking the form.
TEST(SdlBackend, KeysButtonsWheelMoveAndCloseReachTheModel) {
  auto loop = Loop::Virtual();
  ui::Desktop desktop;
  Backend backend(*loop, desktop);
  std::string error;
  ASSERT_TRUE(backend.Start(&error)) << error;
  ui::Form f("MainForm");
  desktop.Register(f);
  f.SetBorderless(true);
  f.SetKeyPreview(true);
  f.Move(0, 0, 300, 200);
  auto* pic = f.Create<ui::Image>("Pic1");
  pic->SetPicture(ui::Picture::Solid(50, 50, 0xFF808080));
  pic->Move(10, 10);
  auto* list = f.Create<ui::ListBox>("List1");
  list->Move(100, 10, 150, 100);
  for (int i = 0; i < 40; ++i) list->AddItem("line " + std::to_string(i));
  std::vector<std::pair<int, int>> keys;
  f.on_key_down = [&](int& k, int shift) {
    keys.emplace_back(k, shift);
    k = 0;  // taken: no focus moves, no list follows the arrows
  };
  std::vector<int> buttons;
  pic->on_mouse_down = [&](int b, int, int, int) { buttons.push_back(b); };
  f.Show();
  backend.Dispatch();
  const uint32_t id = backend.WindowId(f);
  ASSERT_NE(id, 0u);

  // Each row gives an SDL key and modifier state and the virtual key and shift mask the form
  // should receive. A vk of 0 marks a key that must not reach the handler.
  struct Key {
    SDL_Keycode sym;
    Uint16 mod;
    int vk;  // 0: not passed on
    int shift;
  } table[] = {
      {SDLK_RETURN, 0, ui::key::kReturn, 0},
      {SDLK_KP_ENTER, 0, ui::key::kReturn, 0},
      {SDLK_ESCAPE, 0, ui::key::kEscape, 0},
      {SDLK_BACKSPACE, 0, ui::key::kBack, 0},
      {SDLK_TAB, KMOD_LSHIFT, ui::key::kTab, ui::shift::kShift},
      {SDLK_SPACE, 0, ui::key::kSpace, 0},
      {SDLK_LEFT, 0, ui::key::kLeft, 0},
      {SDLK_RIGHT, 0, ui::key::kRight, 0},
      {SDLK_UP, 0, ui::key::kUp, 0},
      {SDLK_DOWN, 0, ui::key::kDown, 0},
      {SDLK_HOME, 0, ui::key::kHome, 0},
      {SDLK_END, 0, ui::key::kEnd, 0},
      {SDLK_PAGEUP, 0, ui::key::kPageUp, 0},
      {SDLK_PAGEDOWN, 0, ui::key::kPageDown, 0},
      {SDLK_DELETE, 0, ui::key::kDelete, 0},
      {SDLK_INSERT, 0, 45, 0},
      {SDLK_RSHIFT, KMOD_RSHIFT, ui::key::kShift, ui::shift::kShift},
      {SDLK_RCTRL, KMOD_RCTRL, ui::key::kControl, ui::shift::kCtrl},
      {SDLK_LALT, KMOD_LALT, ui::key::kMenu, ui::shift::kAlt},
      {SDLK_c, KMOD_LALT, 'C', ui::shift::kAlt},
      {SDLK_7, KMOD_LCTRL | KMOD_LSHIFT, '7', ui::shift::kCtrl | ui::shift::kShift},
      {SDLK_F12, 0, ui::key::kF1 + 11, 0},
      {SDLK_CAPSLOCK, 0, 0, 0},
      {SDLK_KP_5, 0, 0, 0},
  };
  std::vector<std::pair<int, int>> expected;
  for (const Key& k : table) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.windowID = id;
    e.key.keysym.sym = k.sym;
    e.key.keysym.mod = k.mod;
    SDL_PushEvent(&e);
    // All key events are queued before one Dispatch, so the handler's log must match the non-zero
    // rows in table order.
    if (k.vk) expected.emplace_back(k.vk, k.shift);
  }
  backend.Dispatch();
  EXPECT_EQ(keys, expected);

  for (Uint8 b : {Uint8(SDL_BUTTON_RIGHT), Uint8(SDL_BUTTON_MIDDLE)}) PushClick(id, b, 20, 20);
  backend.Dispatch();
  EXPECT_EQ(buttons, (std::vector<int>{ui::button::kRight, ui::button::kMiddle}));

  // Window point (150, 50) lies inside the list (x 100 to 249, y 10 to 109), so the list becomes
  // the hovered widget and receives the wheel events.
  SDL_Event over{};
  over.type = SDL_MOUSEMOTION;
  over.motion.windowID = id;
  over.motion.x = 150;
  over.motion.y = 50;
  SDL_PushEvent(&over);
  backend.Dispatch();
  ASSERT_EQ(desktop.Hovered(), list);
  // last is the top index of the final page. Requiring it to exceed 6 means two three-row notches
  // fit without hitting either end.
  const int last = list->ListCount() - list->VisibleRows();
  ASSERT_GT(last, 6);
  auto wheel = [&](int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = id;
    e.wheel.y = y;
    SDL_PushEvent(&e);
    backend.Dispatch();
    return list->TopIndex();
  };
  EXPECT_EQ(wheel(-1), 3);  // towards the player: down the list
  EXPECT_EQ(wheel(-100), last);  // no further than the last page
  // From the last page, one notch back moves the top three rows up.
  EXPECT_EQ(wheel(1), last - 3);
  // A hundred notches up would pass the first row, so the top index stops at 0.
  EXPECT_EQ(wheel(100), 0);

  SDL_Event w{};
  w.type = SDL_WINDOWEVENT;
  w.window.windowID = id;
  w.window.event = SDL_WINDOWEVENT_MOVED;
  // data1 and data2 carry the window's new position, which the form takes as its Left and Top.
  w.window.data1 = 40;
  w.window.data2 = 30;
  SDL_PushEvent(&w);
  backend.Dispatch();
  EXPECT_EQ(f.Left(), 40);
  EXPECT_EQ(f.Top(), 30);
  int closeRequests = 0;
  f.on_close_request = [&] { ++closeRequests; };
  w.window.event = SDL_WINDOWEVENT_CLOSE;
  SDL_PushEvent(&w);
  backend.Dispatch();
  EXPECT_EQ(closeRequests, 1);
  // While a close-request handler is set, the close box only calls it and the form stays visible.
  EXPECT_TRUE(f.Visible());
  f.on_close_request = nullptr;
  SDL_PushEvent(&w);
  backend.Dispatch();
  EXPECT_FALSE(f.Visible());  // without a handler the close box hides the form
}

TEST(SdlBackend, WebNavigationCompletesForHttpAndFailsOtherwise) {
  auto loop = Loop::Virtual();
  ui::Desktop desktop;
  Backend backend(*loop, desktop);
  ASSERT_TRUE(backend.Start());
  ui::Form f("MainForm");
  desktop.Register(f);
  auto* web = f.Create<ui::WebView>("WebBrowser1");
  std::vector<std::string> log;
  web->on_navigate_complete = [&](const std::string& u) { log.push_back("done " + u); };
  web->on_navigate_error = [&](const std::string& u, int) { log.push_back("error " + u); };
  web->Navigate("http://ads.example/a");
  // Advancing the virtual loop lets the navigation finish. Its completion or error handler runs
  // from the loop, not inside Navigate.
  loop->Advance(1);
  web->Navigate("javascript:alert(1)");
  loop->Advance(1);
  EXPECT_EQ(log, (std::vector<std::string>{"done http://ads.example/a", "error javascript:alert(1)"}));
  // Both calls are expected to return false: one because the address is not http, the other
  // because it contains a newline.
  EXPECT_FALSE(OpenInBrowser("file:///etc/passwd"));
  EXPECT_FALSE(OpenInBrowser("http://x/\n--help"));
}

TEST(SdlMessageBoxes, WithoutADisplayTheBoxIsALineOnStderrAndIsRecorded) {
  auto loop = Loop::Virtual();
  ui::Desktop desktop;
  Backend backend(*loop, desktop);
  ASSERT_TRUE(backend.Start());
  SdlMessageBoxes shower(&backend);
  // The recorder stores each box on the desktop and passes it to the SDL shower, which prints it
  // to stderr when there is no display.
  ui::RecordingMessageBoxes boxes(desktop, shower);
  testing::internal::CaptureStderr();
  boxes.Show("警告", "请从大厅进入游戏");
  // The line written is the title, a colon and a space, then the text and a newline.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "警告: 请从大厅进入游戏\n");
  ASSERT_EQ(desktop.MessageBoxesShown().size(), 1u);
  EXPECT_EQ(desktop.MessageBoxesShown()[0].text, "请从大厅进入游戏");
}

}  // namespace
}  // namespace platform::sdl
