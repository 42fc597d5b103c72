#include "platform/sdl/painter.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <iterator>
#include <cstring>

#include "platform/sdl/fonts.h"
#include "platform/ui/scale.h"
#include "platform/ui/utf8.h"

namespace platform::sdl {
namespace {

ui::Rect Intersect(const ui::Rect& a, const ui::Rect& b) {
  int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

constexpr ui::Color kBorder = ui::Rgb(128, 128, 128);
constexpr ui::Color kSelection = ui::Rgb(0, 120, 215);
constexpr ui::Color kScrollTrack = ui::Rgb(232, 232, 232);
constexpr ui::Color kScrollThumb = ui::Rgb(170, 170, 170);
constexpr int kScrollWidth = 12;

}  // namespace

Painter::Painter(SDL_Renderer* renderer, Fonts& fonts, double scale, DoublePictures doubles)
    : renderer_(renderer), fonts_(fonts), scale_(scale > 0 ? scale : 1.0), doubles_(std::move(doubles)) {}

SDL_Rect Painter::ToScreen(const ui::Rect& r) const {
  if (scale_ == 1.0) return {r.x, r.y, r.w, r.h};
  auto at = [this](int v) { return static_cast<int>(std::lround(v * scale_)); };
  int x0 = at(r.x), y0 = at(r.y);
  return {x0, y0, at(r.x + r.w) - x0, at(r.y + r.h) - y0};
}

const ui::PicturePtr& Painter::SourceFor(const ui::PicturePtr& picture) {
  if (scale_ < 1.5 || !doubles_ || !picture) return picture;
  auto it = doubled_.find(picture.get());
  if (it == doubled_.end() || it->second.picture.lock() != picture) {
    ui::PicturePtr d = doubles_(*picture);
    // A double must match the picture exactly, or source rectangles would
    // pick the wrong pixels.
    if (d && (d->width != 2 * picture->width || d->height != 2 * picture->height ||
              d->frames.size() != picture->frames.size()))
      d = nullptr;
    it = doubled_.insert_or_assign(picture.get(), DoubleEntry{picture, std::move(d)}).first;
  }
  return it->second.doubled ? it->second.doubled : picture;
}

Painter::~Painter() {
  for (auto& [key, e] : cache_)
    if (e.texture) SDL_DestroyTexture(e.texture);
  for (auto& [key, e] : scaled_)
    if (e.texture) SDL_DestroyTexture(e.texture);
  for (auto& [key, t] : texts_)
    if (t.texture) SDL_DestroyTexture(t.texture);
}

void Painter::Sweep() {
  for (auto it = cache_.begin(); it != cache_.end();) {
    if (it->second.picture.expired()) {
      if (it->second.texture) SDL_DestroyTexture(it->second.texture);
      it = cache_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = scaled_.begin(); it != scaled_.end();) {
    if (it->second.picture.expired()) {
      if (it->second.texture) SDL_DestroyTexture(it->second.texture);
      it = scaled_.erase(it);
    } else {
      ++it;
    }
  }
  std::erase_if(doubled_, [](const auto& e) { return e.second.picture.expired(); });
  std::erase_if(opaque_, [](const auto& e) { return e.second.picture.expired(); });
}

bool Painter::DrawDirect(const ui::PicturePtr& source, int frame, const SDL_Rect& s, const SDL_Rect& d) {
  // Only a picture covering a quarter of the window or more (a window's
  // background): its kept copy would be as large as a good part of the
  // window, while a smaller picture's copy costs little memory and is
  // faster to copy than to scale again on every partial repaint.
  if (!target_ || scale_ == 1.0 || 4 * static_cast<int64_t>(d.w) * d.h < static_cast<int64_t>(target_->w) * target_->h)
    return false;
  // Four bytes a pixel, red first (no swap) or blue first (swap); any other
  // target gets the kept copy.
  bool swap = false;
  switch (target_->format->format) {
    case SDL_PIXELFORMAT_ARGB8888:
    case SDL_PIXELFORMAT_XRGB8888:
      swap = SDL_BYTEORDER == SDL_LIL_ENDIAN;
      break;
    case SDL_PIXELFORMAT_ABGR8888:
    case SDL_PIXELFORMAT_XBGR8888:
      swap = SDL_BYTEORDER != SDL_LIL_ENDIAN;
      break;
    default:
      return false;
  }
  SDL_Rect view{};
  SDL_RenderGetViewport(renderer_, &view);
  if (view.x != 0 || view.y != 0) return false;
  frame = std::clamp(frame, 0, static_cast<int>(source->frames.size()) - 1);
  // The pixels are asked for only once the answer is known to be yes: a
  // picture drawn from its kept copy may have let them go, and must not be
  // decoded again on every frame to be told no.
  auto pixels = [&]() -> const uint8_t* {
    const auto& px = source->Pixels(frame);
    if (px.size() != static_cast<size_t>(source->width) * source->height * 4) return nullptr;
    return px.data() + (static_cast<size_t>(s.y) * source->width + s.x) * 4;
  };
  const int fromPitch = source->width * 4;
  const auto key = std::make_tuple(source.get(), frame, s.x, s.y, s.w, s.h);
  auto it = opaque_.find(key);
  if (it == opaque_.end() || it->second.picture.lock() != source) {
    const uint8_t* from = pixels();
    if (!from) return false;
    it = opaque_.insert_or_assign(key, OpaqueEntry{source, ui::Opaque(from, s.w, s.h, fromPitch)}).first;
  }
  if (!it->second.opaque) return false;
  // What the clip lets through, on the target.
  SDL_Rect clip{0, 0, target_->w, target_->h};
  if (SDL_RenderIsClipEnabled(renderer_)) {
    SDL_Rect c{};
    SDL_RenderGetClipRect(renderer_, &c);
    if (!SDL_IntersectRect(&clip, &c, &clip)) return true;
  }
  SDL_Rect part{};
  if (!SDL_IntersectRect(&clip, &d, &part)) return true;
  // Kept by the picture from here on: nothing drawn this way lets them go.
  const uint8_t* from = pixels();
  if (!from) return false;
  // What was drawn before this lands first.
  SDL_RenderFlush(renderer_);
  if (SDL_MUSTLOCK(target_) && SDL_LockSurface(target_) != 0) return false;
  auto* to = static_cast<uint8_t*>(target_->pixels) + static_cast<size_t>(part.y) * target_->pitch + part.x * 4;
  ui::ScaleBilinearPart(from, s.w, s.h, fromPitch, d.w, d.h, {part.x - d.x, part.y - d.y, part.w, part.h}, to,
                        target_->pitch, swap);
  if (SDL_MUSTLOCK(target_)) SDL_UnlockSurface(target_);
  return true;
}

SDL_Texture* Painter::ScaledTexture(const ui::PicturePtr& source, int frame, const SDL_Rect& s, int w, int h,
                                    bool shared) {
  frame = std::clamp(frame, 0, static_cast<int>(source->frames.size()) - 1);
  ScaledKey key{source.get(), shared ? -1 : frame, s.x, s.y, s.w, s.h, w, h};
  SDL_Texture* tex = nullptr;
  auto it = scaled_.find(key);
  if (it != scaled_.end()) {
    if (it->second.picture.lock() == source) {
      it->second.used = paints_;
      if (it->second.frame == frame) return it->second.texture;
      tex = it->second.texture;  // an animation's next frame, into the same texture
    } else {
      if (it->second.texture) SDL_DestroyTexture(it->second.texture);
      scaled_.erase(it);
    }
  }
  if (!tex) {
    // A picture drawn at ever new sizes (a stretched image growing) keeps
    // its last few sizes, not one texture per size it ever had.
    constexpr int kSizesKept = 4;
    const ScaledKey first{source.get(), std::get<1>(key), INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN};
    const ScaledKey last{source.get(), std::get<1>(key), INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MAX};
    for (;;) {
      auto lo = scaled_.lower_bound(first), hi = scaled_.upper_bound(last);
      if (std::distance(lo, hi) < kSizesKept) break;
      auto oldest = lo;
      for (auto i = lo; i != hi; ++i)
        if (i->second.used < oldest->second.used) oldest = i;
      if (oldest->second.texture) SDL_DestroyTexture(oldest->second.texture);
      scaled_.erase(oldest);
    }
    tex = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, w, h);
    if (tex) SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    it = scaled_.insert_or_assign(key, Entry{source, tex, -1, paints_}).first;
  }
  const auto& px = source->Pixels(frame);
  if (!tex || px.size() != static_cast<size_t>(source->width) * source->height * 4) return nullptr;
  // Scaled straight into the texture's pixels (the software renderer's
  // texture itself): a large picture at a large scale is some tens of
  // megabytes, made once.
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(tex, nullptr, &pixels, &pitch) != 0) return nullptr;
  const uint8_t* from = px.data() + (static_cast<size_t>(s.y) * source->width + s.x) * 4;
  const int fromPitch = source->width * 4;
  bool done = false;
  if (scale_ == 1.0) {
    // A stretched image at 1:1 design keeps the nearest pixel, as SDL's
    // software renderer draws a stretched copy.
    SDL_Surface* whole = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(px.data()), source->width,
                                                            source->height, 32, fromPitch, SDL_PIXELFORMAT_RGBA32);
    SDL_Surface* to = SDL_CreateRGBSurfaceWithFormatFrom(pixels, w, h, 32, pitch, SDL_PIXELFORMAT_RGBA32);
    SDL_Rect src = s;
    done = whole && to && SDL_SoftStretch(whole, &src, to, nullptr) == 0;
    if (whole) SDL_FreeSurface(whole);
    if (to) SDL_FreeSurface(to);
  } else {
    ui::ScaleBilinear(from, s.w, s.h, fromPitch, static_cast<uint8_t*>(pixels), w, h, pitch);
    done = true;
  }
  SDL_UnlockTexture(tex);
  // An opaque picture is copied, not blended: the same pixels, without
  // reading the window's below them (the table's background is most of a
  // frame).
  SDL_SetTextureBlendMode(tex, ui::Opaque(from, s.w, s.h, fromPitch) ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  // The scaled texture holds what is drawn: a picture that can make its
  // pixels again does not keep them, once this frame has drawn the other
  // parts it shows of it (a window frame is a dozen parts of one picture).
  drawnPictures_.push_back(source);
  it->second.frame = done ? frame : -1;
  return done ? tex : nullptr;
}

SDL_Texture* Painter::TextureFor(const ui::PicturePtr& picture, int frame, bool shared) {
  if (!picture || picture->Empty()) return nullptr;
  frame = std::clamp(frame, 0, static_cast<int>(picture->frames.size()) - 1);
  auto key = std::make_pair(picture.get(), shared ? -1 : frame);
  auto it = cache_.find(key);
  if (it != cache_.end()) {
    // Same address but another picture: the old one died and memory was reused.
    if (it->second.picture.lock() == picture) {
      if (shared && it->second.texture && it->second.frame != frame) {
        const auto& px = picture->Pixels(frame);
        if (px.size() != static_cast<size_t>(picture->width) * picture->height * 4) return nullptr;
        SDL_UpdateTexture(it->second.texture, nullptr, px.data(), picture->width * 4);
        it->second.frame = frame;
      }
      return it->second.texture;
    }
    if (it->second.texture) SDL_DestroyTexture(it->second.texture);
    cache_.erase(it);
  }
  const auto& px = picture->Pixels(frame);
  if (px.size() != static_cast<size_t>(picture->width) * picture->height * 4) return nullptr;
  SDL_Texture* tex = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                       picture->width, picture->height);
  if (tex) {
    SDL_UpdateTexture(tex, nullptr, px.data(), picture->width * 4);
    // An opaque picture is copied, not blended (an animation sharing one
    // texture may bring transparent frames later: it blends).
    const bool opaque = !shared && ui::Opaque(px.data(), picture->width, picture->height, picture->width * 4);
    SDL_SetTextureBlendMode(tex, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    // Scaled pictures are filtered; at 1:1 every pixel stays as drawn.
    SDL_SetTextureScaleMode(tex, scale_ == 1.0 ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
  }
  // The texture holds the pixels now: a picture that can make them again
  // does not keep a second copy (after this frame, which may scale parts of
  // it too).
  drawnPictures_.push_back(picture);
  cache_[key] = {picture, tex, frame};
  return tex;
}

void Painter::DrawPicture(const ui::PicturePtr& picture, int frame, const ui::Rect& src, const ui::Rect& dst,
                          bool sharedTexture) {
  const ui::PicturePtr& source = SourceFor(picture);
  if (!source || source->Empty() || dst.w <= 0 || dst.h <= 0) return;
  // Clip the source to the picture, shrinking the destination in proportion.
  ui::Rect s = Intersect(src, {0, 0, picture->width, picture->height});
  if (s.w <= 0 || s.h <= 0) return;
  ui::Rect d = dst;
  if (s != src && src.w > 0 && src.h > 0) {
    double sx = static_cast<double>(dst.w) / src.w, sy = static_cast<double>(dst.h) / src.h;
    d = {dst.x + static_cast<int>((s.x - src.x) * sx), dst.y + static_cast<int>((s.y - src.y) * sy),
         static_cast<int>(s.w * sx + 0.5), static_cast<int>(s.h * sy + 0.5)};
  }
  const int k = source == picture ? 1 : 2;
  SDL_Rect ss{s.x * k, s.y * k, s.w * k, s.h * k}, dd = ToScreen(d);
  if (dd.w <= 0 || dd.h <= 0) return;
  if (ss.w == dd.w && ss.h == dd.h) {
    if (SDL_Texture* tex = TextureFor(source, frame, sharedTexture)) SDL_RenderCopy(renderer_, tex, &ss, &dd);
    return;
  }
  if (!sharedTexture && DrawDirect(source, frame, ss, dd)) return;
  if (SDL_Texture* scaled = ScaledTexture(source, frame, ss, dd.w, dd.h, sharedTexture))
    SDL_RenderCopy(renderer_, scaled, nullptr, &dd);
}

void Painter::FillRect(const ui::Rect& r, ui::Color c) {
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer_, ui::RedOf(c), ui::GreenOf(c), ui::BlueOf(c), 255);
  SDL_Rect rr = ToScreen(r);
  SDL_RenderFillRect(renderer_, &rr);
}

void Painter::FrameRect(const ui::Rect& r, ui::Color c) {
  SDL_SetRenderDrawColor(renderer_, ui::RedOf(c), ui::GreenOf(c), ui::BlueOf(c), 255);
  SDL_Rect rr = ToScreen(r);
  // A one-pixel design line is as thick as the scale makes it.
  const int t = std::max(1, static_cast<int>(scale_));
  for (int i = 0; i < t && 2 * i < rr.w && 2 * i < rr.h; ++i) {
    SDL_Rect ri{rr.x + i, rr.y + i, rr.w - 2 * i, rr.h - 2 * i};
    SDL_RenderDrawRect(renderer_, &ri);
  }
}

void Painter::SetClip(const ui::Rect& r) {
  SDL_Rect rr = ToScreen(r);
  SDL_RenderSetClipRect(renderer_, &rr);
}

int Painter::DrawText(const std::string& text, double points, bool bold, ui::Color color, int x, int y) {
  if (text.empty()) return 0;
  // Rendered at the scaled size, never enlarged from a small bitmap.
  const double screenPoints = points * scale_;
  std::string key = std::to_string(ui::PointsToPixels(screenPoints)) + (bold ? "b" : "n") +
                    std::to_string(color) + ":" + text;
  auto it = texts_.find(key);
  if (it == texts_.end()) {
    TTF_Font* font = fonts_.Get(screenPoints, bold);
    if (!font) return 0;
    SDL_Color c{static_cast<Uint8>(ui::RedOf(color)), static_cast<Uint8>(ui::GreenOf(color)),
                static_cast<Uint8>(ui::BlueOf(color)), 255};
    SDL_Surface* s = TTF_RenderUTF8_Blended(font, text.c_str(), c);
    if (!s) return 0;
    TextEntry e;
    e.texture = SDL_CreateTextureFromSurface(renderer_, s);
    e.width = s->w;
    e.height = s->h;
    SDL_FreeSurface(s);
    it = texts_.emplace(std::move(key), e).first;
  }
  it->second.used = paints_;
  if (it->second.texture) {
    SDL_Rect at = ToScreen({x, y, 0, 0});
    SDL_Rect d{at.x, at.y, it->second.width, it->second.height};
    SDL_RenderCopy(renderer_, it->second.texture, nullptr, &d);
  }
  return static_cast<int>(std::lround(it->second.width / scale_));
}

void Painter::DrawPaintings(const std::vector<ui::Painting>& paintings, int ox, int oy) {
  for (const auto& p : paintings)
    DrawPicture(p.picture, p.frame, p.src, {ox + p.dst.x, oy + p.dst.y, p.dst.w, p.dst.h});
}

void Painter::Paint(const ui::Form& form, const std::string& composition) {
  PaintArea(form, {ui::Rect{0, 0, form.Width(), form.Height()}}, composition);
}

ui::Rect Painter::TooltipBox(const ui::Form& form) const {
  if (tooltip_.empty()) return {};
  ui::Size s = fonts_.Measure(tooltip_, 9, false, 0);
  ui::Rect box{tipX_, tipY_, s.w + 6, s.h + 4};
  box.x = std::max(0, std::min(box.x, form.Width() - box.w));
  box.y = std::max(0, std::min(box.y, form.Height() - box.h));
  return box;
}

std::vector<SDL_Rect> Painter::PaintArea(const ui::Form& form, const std::vector<ui::Rect>& area,
                                         const std::string& composition) {
  ++paints_;
  const ui::Rect all{0, 0, form.Width(), form.Height()};
  std::vector<ui::Rect> rects;
  for (const ui::Rect& r : area) rects.push_back(Intersect(r, all));
  const bool whole = rects.size() == 1 && rects[0] == all;
  // The tooltip is drawn over everything: where it was and where it is now
  // are drawn again when it changed (a caret or a list under it may also
  // have changed, which the area then holds).
  const ui::Rect tip = TooltipBox(form);
  if (tooltip_ != tipShown_ || tip != tipBox_) {
    rects.push_back(Intersect(tipBox_, all));
    rects.push_back(Intersect(tip, all));
    tipShown_ = tooltip_;
    tipBox_ = tip;
  }
  // Drawn inside the focused text box, which the backend damages when the
  // composition changes.
  composition_ = composition;
  std::vector<SDL_Rect> drawn;
  for (const ui::Rect& r : rects) {
    if (r.w <= 0 || r.h <= 0) continue;
    SetClip(r);
    FillRect(r, form.BackColor());
    if (const auto& pic = form.GetPicture())
      DrawPicture(pic, 0, {0, 0, pic->width, pic->height}, {0, 0, pic->width, pic->height});
    DrawPaintings(form.Paintings(), 0, 0);
    DrawChildren(form, nullptr, 0, 0, r);
    if (!tooltip_.empty() && Intersect(tip, r).w > 0 && Intersect(tip, r).h > 0) {
      // The system's tooltip look: black text on pale yellow, kept inside the window.
      SetClip(r);
      FillRect(tip, ui::Rgb(255, 255, 225));
      FrameRect(tip, ui::kBlack);
      int y = tip.y + 2;
      for (const auto& line : fonts_.Wrap(tooltip_, 9, false, 0)) {
        DrawText(line, 9, false, ui::kBlack, tip.x + 3, y);
        y += fonts_.LineHeight(9, false);
      }
    }
    drawn.push_back(ToScreen(r));
  }
  SDL_RenderSetClipRect(renderer_, nullptr);
  for (const auto& p : drawnPictures_) p->ReleasePixels();
  drawnPictures_.clear();
  // Text lines are kept while they are drawn: after a whole frame the lines
  // it did not draw go; a part-frame draws few, so lines not drawn for a
  // while go then.
  const uint64_t keepFrom = whole ? paints_ : (paints_ > 256 ? paints_ - 256 : 0);
  for (auto it = texts_.begin(); it != texts_.end();) {
    if (it->second.used < keepFrom) {
      if (it->second.texture) SDL_DestroyTexture(it->second.texture);
      it = texts_.erase(it);
    } else {
      ++it;
    }
  }
  return drawn;
}

void Painter::DrawChildren(const ui::Form& form, const ui::Canvas* container, int ox, int oy,
                           const ui::Rect& clip) {
  for (const ui::Widget* w : form.ChildrenOf(container))
    if (w->Visible()) DrawWidget(*w, ox, oy, clip);
}

void Painter::DrawWidget(const ui::Widget& w, int ox, int oy, const ui::Rect& outerClip) {
  ui::Rect r{ox + w.Left(), oy + w.Top(), w.Width(), w.Height()};
  ui::Rect clip = Intersect(r, outerClip);
  if (clip.w <= 0 || clip.h <= 0) return;
  SetClip(clip);
  switch (w.Kind()) {
    case ui::WidgetKind::Image: {
      const auto& img = static_cast<const ui::Image&>(w);
      const auto& pic = img.GetPicture();
      if (!pic || pic->Empty()) break;
      ui::Rect src{0, 0, pic->width, pic->height};
      DrawPicture(pic, img.Frame(), src, img.Stretch() ? r : ui::Rect{r.x, r.y, pic->width, pic->height});
      break;
    }
    case ui::WidgetKind::Label: {
      const auto& l = static_cast<const ui::Label&>(w);
      if (!l.Transparent()) FillRect(r, l.BackColor());
      auto lines = fonts_.Wrap(l.Caption(), l.FontSize(), l.FontBold(), l.WordWrap() ? r.w : 0);
      int lh = fonts_.LineHeight(l.FontSize(), l.FontBold());
      int y = r.y;
      for (const auto& line : lines) {
        if (y >= r.y + r.h) break;
        int x = r.x;
        if (l.GetAlignment() != ui::Alignment::Left) {
          int tw = fonts_.TextWidth(line, l.FontSize(), l.FontBold());
          x = l.GetAlignment() == ui::Alignment::Right ? r.x + r.w - tw : r.x + (r.w - tw) / 2;
        }
        DrawText(line, l.FontSize(), l.FontBold(), l.ForeColor(), x, y);
        y += lh;
      }
      break;
    }
    case ui::WidgetKind::ListBox: {
      const auto& l = static_cast<const ui::ListBox&>(w);
      FillRect(r, l.BackColor());
      int in = l.Inset();
      int rows = l.VisibleRows();
      bool scroll = l.ListCount() > rows && rows > 0;
      int textRight = r.x + r.w - in - (scroll ? kScrollWidth : 0);
      int ih = l.ItemHeight();
      ui::Rect inner = Intersect(clip, {r.x + in, r.y + in, textRight - r.x - in, r.h - 2 * in});
      for (int i = l.TopIndex(), y = r.y + in; i < l.ListCount() && y < r.y + r.h - in; ++i, y += ih) {
        SetClip(inner);
        ui::Color fg = l.ForeColor();
        if (i == l.ListIndex()) {
          FillRect({r.x + in, y, textRight - r.x - in, ih}, kSelection);
          fg = ui::kWhite;
        }
        DrawText(l.List(i), l.FontSize(), false, fg, r.x + in + 1, y);
      }
      SetClip(clip);
      if (scroll) {
        ui::Rect track{r.x + r.w - in - kScrollWidth, r.y + in, kScrollWidth, r.h - 2 * in};
        FillRect(track, kScrollTrack);
        int thumbH = std::max(8, track.h * rows / l.ListCount());
        int maxTop = std::max(1, l.ListCount() - rows);
        int thumbY = track.y + (track.h - thumbH) * std::min(l.TopIndex(), maxTop) / maxTop;
        FillRect({track.x + 2, thumbY, track.w - 4, thumbH}, kScrollThumb);
      }
      if (l.Border()) FrameRect(r, kBorder);
      break;
    }
    case ui::WidgetKind::TextBox: {
      const auto& t = static_cast<const ui::TextBox&>(w);
      FillRect(r, t.BackColor());
      std::string shown = t.Text();
      if (t.PasswordChar() != 0) {
        shown.clear();
        for (int i = 0, n = ui::utf8::Length(t.Text()); i < n; ++i) ui::utf8::Append(shown, t.PasswordChar());
      }
      // Lines of the box (the caret's line and column found on the way).
      std::vector<std::string> lines;
      int caretLine = 0, caretCol = 0, chars = 0;
      {
        std::string cur;
        for (uint32_t cp : ui::utf8::Decode(shown)) {
          if (chars == t.SelStart()) {
            caretLine = static_cast<int>(lines.size());
            caretCol = ui::utf8::Length(cur);
          }
          ++chars;
          if (cp == '\r') continue;
          if (cp == '\n' && t.MultiLine()) {
            lines.push_back(cur);
            cur.clear();
            continue;
          }
          ui::utf8::Append(cur, cp);
        }
        if (chars <= t.SelStart()) {
          caretLine = static_cast<int>(lines.size());
          caretCol = ui::utf8::Length(cur);
        }
        lines.push_back(cur);
      }
      int lh = t.LineHeight();
      int in = t.Inset();
      int first = t.MultiLine() ? t.TopLine() : 0;
      int y = t.MultiLine() ? r.y + in : r.y + (r.h - lh) / 2;
      SetClip(Intersect(clip, {r.x + in, r.y + in, r.w - 2 * in, r.h - 2 * in}));
      for (int i = first; i < static_cast<int>(lines.size()) && y < r.y + r.h; ++i, y += lh) {
        DrawText(lines[i], t.FontSize(), false, t.ForeColor(), r.x + in + 1, y);
        if (i == caretLine && t.HasFocus()) {
          const std::string& line = lines[i];
          std::string before = line.substr(0, ui::utf8::Offset(line, caretCol));
          int cx = r.x + in + 1 + fonts_.TextWidth(before, t.FontSize(), false);
          if (!composition_.empty()) {
            int cw = DrawText(composition_, t.FontSize(), false, t.ForeColor(), cx, y);
            FillRect({cx, y + lh - 2, cw, 1}, t.ForeColor());
            cx += cw;
          }
          FillRect({cx, y, 1, lh}, t.ForeColor());
        }
      }
      SetClip(clip);
      if (t.Border()) FrameRect(r, kBorder);
      break;
    }
    case ui::WidgetKind::WebView: {
      const auto& v = static_cast<const ui::WebView&>(w);
      FillRect(r, ui::Rgb(250, 250, 250));
      std::string host = v.Host();
      if (!host.empty()) {
        int tw = fonts_.TextWidth(host, 9, false);
        DrawText(host, 9, false, ui::Rgb(0, 0, 200), r.x + std::max(2, (r.w - tw) / 2),
                 r.y + (r.h - fonts_.LineHeight(9, false)) / 2);
      }
      FrameRect(r, kBorder);
      break;
    }
    case ui::WidgetKind::Canvas: {
      const auto& c = static_cast<const ui::Canvas&>(w);
      FillRect(r, c.BackColor());
      if (const auto& pic = c.GetPicture())
        DrawPicture(pic, 0, {0, 0, pic->width, pic->height}, {r.x, r.y, pic->width, pic->height});
      DrawPaintings(c.Paintings(), r.x, r.y);
      DrawChildren(w.GetForm(), &c, r.x, r.y, clip);
      break;
    }
    case ui::WidgetKind::AniGif:
      DrawAniGif(static_cast<const ui::AniGif&>(w), r);
      break;
  }
}

std::optional<ui::RgbaImage> RenderForm(const ui::Form& form, Fonts& fonts, double scale,
                                        Painter::DoublePictures doubles) {
  int w = std::max(1, static_cast<int>(std::lround(form.Width() * scale)));
  int h = std::max(1, static_cast<int>(std::lround(form.Height() * scale)));
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  if (!surface) return std::nullopt;
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  if (!renderer) {
    SDL_FreeSurface(surface);
    return std::nullopt;
  }
  {
    Painter painter(renderer, fonts, scale, std::move(doubles));
    painter.SetTarget(surface);
    painter.Paint(form);
    SDL_RenderPresent(renderer);
  }
  SDL_DestroyRenderer(renderer);
  ui::RgbaImage out;
  out.width = w;
  out.height = h;
  out.pixels.resize(static_cast<size_t>(w) * h * 4);
  SDL_LockSurface(surface);
  for (int y = 0; y < h; ++y)
    std::memcpy(out.pixels.data() + static_cast<size_t>(y) * w * 4,
                static_cast<const uint8_t*>(surface->pixels) + static_cast<size_t>(y) * surface->pitch,
                w * 4);
  SDL_UnlockSurface(surface);
  SDL_FreeSurface(surface);
  // The window is opaque: keep the shot opaque whatever the blend left.
  for (size_t i = 3; i < out.pixels.size(); i += 4) out.pixels[i] = 255;
  return out;
}

}  // namespace platform::sdl
