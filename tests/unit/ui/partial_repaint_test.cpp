// Frames that redraw only what changed leave the window exactly as a repaint
// from scratch would: after every step of a seeded random run of widget
// changes (hovers, captions, cards moved and replaced, widgets hidden and
// shown, z-order, lists and text boxes, a canvas moved, a second window
// opened and closed), each shown window's surface, as the backend left it
// (SDL's software renderer under the dummy driver, presented by rectangles),
// is compared pixel for pixel with the form drawn whole by a new painter.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/loop.h"
#include "platform/sdl/backend.h"
#include "platform/sdl/fonts.h"
#include "platform/sdl/painter.h"

namespace platform::sdl {
namespace {

using ui::Rgb;

// A picture with something to see when scaled: a gradient with a darker
// border and transparent corners (as the cards have). `k` makes the double
// size version: the same picture drawn at k times the size.
ui::PicturePtr Card(int w, int h, uint8_t hue, int k = 1, std::string name = {}) {
  std::vector<uint8_t> px(static_cast<size_t>(w) * k * h * k * 4);
  for (int y = 0; y < h * k; ++y)
    for (int x = 0; x < w * k; ++x) {
      uint8_t* p = &px[(static_cast<size_t>(y) * w * k + x) * 4];
      const int dx = x / k, dy = y / k;
      const bool edge = dx == 0 || dy == 0 || dx == w - 1 || dy == h - 1;
      const bool corner = (dx < 2 || dx >= w - 2) && (dy < 2 || dy >= h - 2);
      p[0] = static_cast<uint8_t>(edge ? 20 : hue + 3 * x / k);
      p[1] = static_cast<uint8_t>(edge ? 20 : 255 - 4 * y / k);
      p[2] = static_cast<uint8_t>((x * 7 + y * 3) & 0xFF);
      p[3] = corner ? 0 : (x + y) % 5 == 0 ? 160 : 255;
    }
  return ui::Picture::FromRgba(w * k, h * k, std::move(px), -1, std::move(name));
}

struct Scene {
  ui::Form main{"MainForm"};
  ui::Form score{"Score"};
  ui::Canvas* pic1 = nullptr;
  std::vector<ui::Image*> cards;
  std::vector<ui::Image*> buttons;
  std::vector<ui::Label*> labels;
  ui::Image* stretched = nullptr;
  ui::ListBox* list = nullptr;
  ui::TextBox* chat = nullptr;
  ui::Label* result = nullptr;
  std::vector<ui::PicturePtr> faces;  // card pictures, some with a double
  ui::PicturePtr frame, normal, hover, background, backdrop;
  std::map<const ui::Picture*, ui::PicturePtr> doubles;

  Scene() {
    for (int i = 0; i < 6; ++i) {
      faces.push_back(Card(30 + 3 * i, 42 - i, static_cast<uint8_t>(40 * i)));
      if (i % 2 == 0) doubles[faces.back().get()] = Card(30 + 3 * i, 42 - i, static_cast<uint8_t>(40 * i), 2);
    }
    frame = Card(16, 16, 200);
    normal = Card(50, 20, 90);
    hover = Card(50, 20, 170);
    doubles[hover.get()] = Card(50, 20, 170, 2);
    background = Card(360, 220, 10);
    doubles[background.get()] = Card(360, 220, 10, 2);

    // The window's own opaque background, which the painter scales
    // straight into the window under each frame's clip (no kept copy).
    std::vector<uint8_t> px(400 * 300 * 4);
    for (size_t i = 0; i < px.size(); i += 4) {
      const size_t x = i / 4 % 400, y = i / 4 / 400;
      px[i] = static_cast<uint8_t>(x * 5 / 8);
      px[i + 1] = static_cast<uint8_t>(60 + (x ^ y) % 40);
      px[i + 2] = static_cast<uint8_t>(y * 5 / 6);
      px[i + 3] = 255;
    }
    backdrop = ui::Picture::FromRgba(400, 300, std::move(px), -1, "backdrop");

    main.Move(0, 0, 400, 300);
    main.SetBorderless(true);
    main.SetBackColor(Rgb(0, 64, 0));
    main.SetPicture(backdrop);
    main.PaintPicture(frame, 0, 0, 400, 8, 0, 0, 16, 4);
    pic1 = main.Create<ui::Canvas>("Pic1");
    pic1->Move(20, 20, 360, 220);
    pic1->SetPicture(background);
    for (int i = 0; i < 8; ++i) {
      auto* c = main.Create<ui::Image>("cardImage0", i, pic1);
      c->SetPicture(faces[i % faces.size()]);
      c->Move(20 + 37 * i, 150);
      cards.push_back(c);
    }
    for (int i = 0; i < 3; ++i) {
      auto* b = main.Create<ui::Image>("AnNiu", i);
      b->SetPicture(normal);
      b->Move(60 + 90 * i, 250);
      b->on_mouse_move = [this, b](int, int, int, int) { b->SetPicture(hover); };
      buttons.push_back(b);
    }
    // Moving over the window (not a button) puts every button back.
    main.on_mouse_move = [this](int, int, int, int) {
      for (auto* b : buttons) b->SetPicture(normal);
    };
    for (int i = 0; i < 4; ++i) {
      auto* l = main.Create<ui::Label>("Label1", i, i < 2 ? pic1 : nullptr);
      l->SetAutoSize(i % 2 == 0);
      l->SetTransparent(i == 0 || i == 3);
      l->SetCaption("玩家" + std::to_string(i));
      l->SetForeColor(i == 1 ? Rgb(255, 255, 0) : Rgb(255, 255, 255));
      l->Move(10 + 80 * i, i < 2 ? 10 : 274, 70, 18);
      labels.push_back(l);
    }
    stretched = main.Create<ui::Image>("Stretched");
    stretched->SetStretch(true);
    stretched->SetPicture(faces[1]);
    stretched->Move(330, 180, 45, 70);
    list = main.Create<ui::ListBox>("Sysmsg");
    list->Move(250, 30, 120, 60);
    for (const char* s : {"欢迎", "seat 2", "出牌", "过"}) list->AddItem(s);
    chat = main.Create<ui::TextBox>("Chat");
    chat->Move(20, 200, 150, 22);
    chat->SetText("你好 hello");

    score.Move(30, 30, 200, 120);
    score.SetBackColor(Rgb(230, 230, 230));
    result = score.Create<ui::Label>("Result");
    result->Move(10, 10, 180, 40);
    result->SetWordWrap(true);
    result->SetCaption("第一名 北");
    auto* medal = score.Create<ui::Image>("Medal");
    medal->SetPicture(faces[0]);
    medal->Move(150, 70);
  }
};

class PartialRepaint : public ::testing::TestWithParam<double> {};

// The form drawn whole, each time on a surface of its own, by a painter
// that never draws part of a window (its scaled pictures and text lines are
// kept between drawings: they are the same pixels made again).
class WholeRepaint {
 public:
  WholeRepaint(Fonts& fonts, double scale, Painter::DoublePictures doubles)
      : fonts_(fonts), scale_(scale), doubles_(std::move(doubles)) {}
  ~WholeRepaint() {
    for (auto& [form, r] : renderers_) {
      r.painter.reset();
      SDL_DestroyRenderer(r.renderer);
      SDL_FreeSurface(r.surface);
    }
  }

  // The window's pixels against the whole repaint; "" when they are equal.
  std::string Compare(Backend& backend, const ui::Form& form) {
    SDL_Window* window = SDL_GetWindowFromID(backend.WindowId(form));
    if (!window) return "no window";
    SDL_Surface* shown = SDL_GetWindowSurface(window);
    if (!shown) return "no window surface";
    Target& t = renderers_[&form];
    if (!t.surface || t.surface->w != shown->w || t.surface->h != shown->h) {
      if (t.surface) {
        t.painter.reset();
        SDL_DestroyRenderer(t.renderer);
        SDL_FreeSurface(t.surface);
      }
      t.surface = SDL_CreateRGBSurfaceWithFormat(0, shown->w, shown->h, 32, shown->format->format);
      t.renderer = SDL_CreateSoftwareRenderer(t.surface);
      t.painter = std::make_unique<Painter>(t.renderer, fonts_, scale_, doubles_);
    }
    // Nothing of an earlier drawing may show through.
    SDL_FillRect(t.surface, nullptr, SDL_MapRGB(t.surface->format, 255, 0, 255));
    t.painter->Paint(form);
    SDL_RenderPresent(t.renderer);
    const SDL_Surface* fresh = t.surface;
    const uint32_t rgb = shown->format->Rmask | shown->format->Gmask | shown->format->Bmask;
    int differ = 0, fx = -1, fy = -1;
    uint32_t was = 0, want = 0;
    for (int y = 0; y < shown->h; ++y) {
      const auto* a =
          reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(shown->pixels) + y * shown->pitch);
      const auto* b =
          reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(fresh->pixels) + y * fresh->pitch);
      for (int x = 0; x < shown->w; ++x)
        if ((a[x] & rgb) != (b[x] & rgb) && differ++ == 0) {
          fx = x;
          fy = y;
          was = a[x] & rgb;
          want = b[x] & rgb;
        }
    }
    if (differ == 0) return "";
    std::ostringstream out;
    out << form.Name() << ": " << differ << " pixels differ, the first at (" << fx << ", " << fy
        << ") screen, " << std::hex << was << " instead of " << want;
    return out.str();
  }

 private:
  struct Target {
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<Painter> painter;
  };
  Fonts& fonts_;
  double scale_;
  Painter::DoublePictures doubles_;
  std::map<const ui::Form*, Target> renderers_;
};

TEST_P(PartialRepaint, TheWindowEqualsAWholeRepaintAfterEveryStep) {
  const double scale = GetParam();
  auto loop = Loop::Virtual();
  ui::Desktop desktop;
  desktop.SetUiScale(scale);
  Backend backend(*loop, desktop);
  ASSERT_TRUE(backend.Start());
  Scene s;
  Painter::DoublePictures doubles = [&s](const ui::Picture& p) -> ui::PicturePtr {
    auto it = s.doubles.find(&p);
    return it == s.doubles.end() ? nullptr : it->second;
  };
  backend.double_picture = doubles;
  desktop.Register(s.main);
  desktop.Register(s.score);
  s.main.Show();
  backend.Dispatch();
  WholeRepaint whole(backend.GetFonts(), scale, doubles);
  ASSERT_EQ(whole.Compare(backend, s.main), "");

  std::mt19937 rng(27);
  auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const std::vector<std::string> captions = {"", "1", "庄家", "出牌 12", "Tarnel", "过 过 过", "第三名"};
  std::vector<std::string> steps;
  for (int round = 0; round < 120; ++round) {
    for (int n = 1 + pick(3); n > 0; --n) {
      std::ostringstream did;
      switch (pick(14)) {
        case 0: {  // a card moves, now and then partly out of its canvas
          auto* c = s.cards[pick(static_cast<int>(s.cards.size()))];
          c->Move(pick(380) - 20, pick(240) - 20);
          did << "move " << c->FullName() << " " << c->Left() << "," << c->Top();
          break;
        }
        case 1: {
          auto* l = s.labels[pick(static_cast<int>(s.labels.size()))];
          l->SetCaption(captions[pick(static_cast<int>(captions.size()))]);
          did << "caption " << l->FullName() << " " << l->Caption();
          break;
        }
        case 2:
        case 3: {  // the pointer moves, over a button or elsewhere
          SDL_Event e{};
          e.type = SDL_MOUSEMOTION;
          e.motion.windowID = backend.WindowId(s.main);
          const auto* b = s.buttons[pick(static_cast<int>(s.buttons.size()))];
          int x = pick(2) ? b->Left() + pick(b->Width()) : pick(400);
          int y = pick(2) ? b->Top() + pick(b->Height()) : pick(300);
          e.motion.x = static_cast<int>(x * scale);
          e.motion.y = static_cast<int>(y * scale);
          SDL_PushEvent(&e);
          did << "hover " << x << "," << y;
          break;
        }
        case 4: {
          auto* c = s.cards[pick(static_cast<int>(s.cards.size()))];
          c->SetPicture(s.faces[pick(static_cast<int>(s.faces.size()))]);
          did << "picture " << c->FullName();
          break;
        }
        case 5: {
          std::vector<ui::Widget*> all = {s.stretched, s.list, s.chat, s.labels[pick(4)], s.cards[pick(8)],
                                          s.buttons[pick(3)]};
          auto* w = all[pick(static_cast<int>(all.size()))];
          w->SetVisible(!w->Visible());
          did << (w->Visible() ? "show " : "hide ") << w->FullName();
          break;
        }
        case 6: {
          ui::Widget* w = pick(2) ? static_cast<ui::Widget*>(s.cards[pick(8)]) : s.labels[pick(4)];
          int z = pick(2);
          w->ZOrder(z);
          did << "zorder " << w->FullName() << " " << z;
          break;
        }
        case 7:
          if (s.score.Visible())
            s.score.Hide();
          else
            s.score.Show(&s.main);
          did << (s.score.Visible() ? "open Score" : "close Score");
          break;
        case 8:
          s.pic1->Move(10 + pick(20), 15 + pick(10));
          did << "move Pic1 " << s.pic1->Left() << "," << s.pic1->Top();
          break;
        case 9:
          if (pick(2)) {
            s.list->AddItem(captions[pick(static_cast<int>(captions.size()))]);
            s.list->SetTopIndex(std::max(0, s.list->ListCount() - s.list->VisibleRows()));
          } else {
            s.list->SetListIndex(pick(s.list->ListCount() + 1) - 1);
          }
          did << "list " << s.list->ListCount() << " " << s.list->ListIndex();
          break;
        case 10:
          if (pick(2))
            s.chat->SetText(captions[pick(static_cast<int>(captions.size()))]);
          else if (s.chat->HasFocus())
            s.list->SetFocus();
          else
            s.chat->SetFocus();
          did << "chat " << s.chat->Text() << (s.chat->HasFocus() ? " focused" : "");
          break;
        case 11:
          s.stretched->Move(300 + pick(60), 150 + pick(80), 10 + pick(60), 10 + pick(90));
          did << "stretch " << s.stretched->Width() << "x" << s.stretched->Height();
          break;
        case 12:
          s.main.Cls();
          s.main.PaintPicture(s.frame, pick(300), 0, 100, 8 + pick(8), 0, 0, 16, 4);
          did << "frame";
          break;
        case 13:
          s.result->SetCaption(captions[pick(static_cast<int>(captions.size()))]);
          s.labels[3]->SetBackColor(Rgb(pick(256), 0, 128));
          s.labels[3]->SetTransparent(pick(2));
          did << "result " << s.result->Caption();
          break;
      }
      steps.push_back(did.str());
    }
    backend.Dispatch();
    ASSERT_FALSE(s.main.Dirty());
    for (const ui::Form* f : {&s.main, &s.score}) {
      if (!f->Visible()) continue;
      const std::string diff = whole.Compare(backend, *f);
      if (!diff.empty()) {
        std::string last;
        for (size_t i = steps.size() > 8 ? steps.size() - 8 : 0; i < steps.size(); ++i) last += steps[i] + "; ";
        FAIL() << "round " << round << ", " << diff << "; last steps: " << last;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Scales, PartialRepaint, ::testing::Values(1.0, 1.5, 2.0, 3.0),
                         [](const ::testing::TestParamInfo<double>& i) {
                           return "x" + std::to_string(static_cast<int>(std::lround(i.param * 10)));
                         });

// The damaged area of a change is where the widget was and is: a frame after
// a hover redraws a button's rectangle, not the window.
TEST(PartialRepaint, AChangeDamagesOnlyTheRectanglesItTouches) {
  Scene s;
  s.main.ClearDirty();
  auto* b = s.buttons[1];
  b->SetPicture(s.hover);
  ASSERT_TRUE(s.main.Dirty());
  EXPECT_FALSE(s.main.FullyDirty());
  EXPECT_EQ(s.main.DamagedRects(), (std::vector<ui::Rect>{b->FormBounds()}));
  s.main.ClearDirty();

  // A card in the canvas moved far: the place it left and the place it
  // took, in the form's pixels; the part outside the canvas is not drawn.
  auto* c = s.cards[0];
  const ui::Rect was = c->FormBounds();
  c->Move(340, 5);
  const ui::Rect now{20 + 340, 20 + 5, 20, c->Height()};  // clipped at the canvas's right edge
  EXPECT_EQ(s.main.DamagedRects(), (std::vector<ui::Rect>{was, now}));
  s.main.ClearDirty();

  // Hidden widgets, and widgets in a hidden canvas, damage nothing; hiding
  // damages what the widget covered.
  s.stretched->SetVisible(false);
  EXPECT_EQ(s.main.DamagedRects(), (std::vector<ui::Rect>{s.stretched->FormBounds()}));
  s.main.ClearDirty();
  s.stretched->SetPicture(s.faces[3]);
  s.pic1->SetVisible(false);
  s.main.ClearDirty();
  c->Move(0, 0);
  s.labels[0]->SetCaption("看不见");
  EXPECT_FALSE(s.main.Dirty());
  s.pic1->SetVisible(true);
  EXPECT_EQ(s.main.DamagedRects(), (std::vector<ui::Rect>{s.pic1->FormBounds()}));
  s.main.ClearDirty();

  // Bring a card to the front: only its own rectangle changes.
  s.cards[3]->ZOrder(0);
  EXPECT_EQ(s.main.DamagedRects(), (std::vector<ui::Rect>{s.cards[3]->FormBounds()}));
  // Many scattered changes end as one rectangle around them.
  for (int i = 0; i < 20; ++i) s.cards[i % 8]->Move(20 * i % 340, 11 * i % 200);
  EXPECT_LE(s.main.DamagedRects().size(), 8u);
  s.main.MarkDirty();
  EXPECT_TRUE(s.main.FullyDirty());
  EXPECT_TRUE(s.main.DamagedRects().empty());
}

}  // namespace
}  // namespace platform::sdl
