// Draws a form of the widget model with an SDL renderer: the window's
// background, picture and paintings, then every visible widget in drawing
// order, canvases clipping their children. Picture frames become textures
// once and are kept while the picture lives; an animation keeps one texture
// that takes the frame on show.
//
// At a UI scale s every design pixel becomes s screen pixels: text is
// rendered at s times its point size, and from s = 1.5 up a picture is drawn
// from its double-size version (when the source has one) reduced by s / 2,
// with linear filtering whenever the picture is scaled (nearest pixel at
// s = 1). A picture drawn at another size than its own is scaled once into a
// texture of exactly the size it covers on the screen, kept while the
// picture lives: every frame then copies pixels one to one, which also makes
// a part of a picture drawn under a clip the same pixels as the whole.
//
// Opaque pictures drawn at another size that cover a quarter of the window
// or more (a window's background: at a large scale a copy as large as the
// window) keep no scaled copy when the painter may write into its target:
// each frame scales what its clip shows of them straight into the target,
// the same pixels a copy would give (ScaleBilinearPart).
//
// A frame may redraw only part of the window (PaintArea): whatever meets the
// area, clipped to it; pixels outside it are left as they are.
#pragma once

#include <SDL_rect.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/ui/ani_gif.h"
#include "platform/ui/form.h"
#include "platform/ui/png.h"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;
namespace platform::sdl {

class Fonts;

class Painter {
 public:
  // The double-size version of a picture, or nullptr when there is none.
  using DoublePictures = std::function<ui::PicturePtr(const ui::Picture&)>;

  Painter(SDL_Renderer* renderer, Fonts& fonts, double scale = 1.0, DoublePictures doubles = {});
  ~Painter();
  Painter(const Painter&) = delete;
  Painter& operator=(const Painter&) = delete;

  // Draws the whole form at the renderer's origin. `composition` is IME text
  // being composed, drawn at the caret of the focused text box.
  void Paint(const ui::Form& form, const std::string& composition = {});
  // Draws the rectangles `area` of the form (design pixels, the form's client
  // area), each clipped to itself, over what the target holds; a changed
  // tooltip adds where it was and where it is. Returns the rectangles drawn
  // in screen pixels (for presenting only those).
  std::vector<SDL_Rect> PaintArea(const ui::Form& form, const std::vector<ui::Rect>& area,
                                  const std::string& composition = {});
  // A tooltip drawn over everything at (x, y) in the next Paint calls;
  // empty text for none.
  void SetTooltip(std::string text, int x, int y) {
    tooltip_ = std::move(text);
    tipX_ = x;
    tipY_ = y;
  }
  // The surface the renderer draws into, when the painter may write its
  // pixels itself (SDL's software renderer drawing into it: a window
  // surface, or a surface of its own), or nullptr. With one, opaque
  // backgrounds drawn at another size are scaled straight into it under
  // each frame's clip instead of into a kept copy (see DrawDirect).
  void SetTarget(SDL_Surface* surface) { target_ = surface; }
  // Drops textures of pictures no longer alive.
  void Sweep();
  size_t CachedTextures() const { return cache_.size() + scaled_.size(); }
  size_t CachedTexts() const { return texts_.size(); }
  double Scale() const { return scale_; }

 private:
  struct Entry {
    std::weak_ptr<const ui::Picture> picture;
    SDL_Texture* texture = nullptr;
    int frame = 0;      // the frame a shared texture holds
    uint64_t used = 0;  // the paint that last drew it (scaled copies)
  };
  // With `shared`, every frame of the picture goes through one texture,
  // loaded again when another frame is asked for.
  SDL_Texture* TextureFor(const ui::PicturePtr& picture, int frame, bool shared = false);
  // The picture to draw for `picture` at this scale: its double-size version
  // from s = 1.5 up when there is one with the same frames, else itself.
  const ui::PicturePtr& SourceFor(const ui::PicturePtr& picture);
  // A rectangle of design pixels in screen pixels; neighbouring rectangles
  // stay edge to edge at fractional scales.
  SDL_Rect ToScreen(const ui::Rect& r) const;
  void DrawPicture(const ui::PicturePtr& picture, int frame, const ui::Rect& src, const ui::Rect& dst,
                   bool sharedTexture = false);
  void DrawPaintings(const std::vector<ui::Painting>& paintings, int ox, int oy);
  void DrawChildren(const ui::Form& form, const ui::Canvas* container, int ox, int oy, const ui::Rect& clip);
  void DrawWidget(const ui::Widget& w, int ox, int oy, const ui::Rect& clip);
  // The animated GIF view at its widget rectangle (painter_ani_gif.cpp).
  void DrawAniGif(const ui::AniGif& view, const ui::Rect& r);
  void FillRect(const ui::Rect& r, ui::Color c);
  void FrameRect(const ui::Rect& r, ui::Color c);
  // Draws one line of text with its top-left at (x, y); returns its width.
  int DrawText(const std::string& utf8, double points, bool bold, ui::Color color, int x, int y);
  void SetClip(const ui::Rect& r);
  // Scales `source`'s rectangle `s` to the screen rectangle `d` straight
  // into the target, as far as the clip lets it; false (nothing drawn) when
  // the picture covers less than a quarter of the target, is not opaque or
  // the target cannot take it: a kept scaled copy is drawn instead.
  bool DrawDirect(const ui::PicturePtr& source, int frame, const SDL_Rect& s, const SDL_Rect& d);
  // A texture of `source`'s rectangle `s` (frame `frame`) scaled to w x h.
  SDL_Texture* ScaledTexture(const ui::PicturePtr& source, int frame, const SDL_Rect& s, int w, int h,
                             bool shared);
  // The tooltip's box in design pixels for a form, empty without one.
  ui::Rect TooltipBox(const ui::Form& form) const;

  SDL_Renderer* renderer_;
  Fonts& fonts_;
  double scale_;
  DoublePictures doubles_;
  std::map<std::pair<const ui::Picture*, int>, Entry> cache_;
  struct DoubleEntry {
    std::weak_ptr<const ui::Picture> picture;
    ui::PicturePtr doubled;  // nullptr: the picture has no usable double
  };
  std::map<const ui::Picture*, DoubleEntry> doubled_;
  // Scaled copies: the picture, its frame (-1: shared by every frame), the
  // source rectangle and the size on the screen.
  using ScaledKey = std::tuple<const ui::Picture*, int, int, int, int, int, int, int>;
  std::map<ScaledKey, Entry> scaled_;
  SDL_Surface* target_ = nullptr;
  // Whether a source rectangle of a picture's frame is opaque, for those
  // drawn straight into the target (found once, kept while the picture
  // lives): the picture, its frame and the source rectangle.
  struct OpaqueEntry {
    std::weak_ptr<const ui::Picture> picture;
    bool opaque = false;
  };
  std::map<std::tuple<const ui::Picture*, int, int, int, int, int>, OpaqueEntry> opaque_;
  // Pictures made into textures in the frame being drawn, whose pixels go
  // when it is done.
  std::vector<ui::PicturePtr> drawnPictures_;
  // Rendered text lines of the last Paint, reused by the next one (a redraw
  // usually changes one caption); lines not drawn in a Paint are dropped.
  struct TextEntry {
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;
    uint64_t used = 0;  // the paint that last drew it
  };
  std::unordered_map<std::string, TextEntry> texts_;
  uint64_t paints_ = 0;
  std::string tipShown_;  // the tooltip last drawn, and its box
  ui::Rect tipBox_;
  std::string composition_;
  std::string tooltip_;
  int tipX_ = 0, tipY_ = 0;
};

// Renders a form into RGBA pixels with SDL's software renderer (needs no
// display; used for screenshots), at the size the window has on the screen.
std::optional<ui::RgbaImage> RenderForm(const ui::Form& form, Fonts& fonts, double scale = 1.0,
                                        Painter::DoublePictures doubles = {});

}  // namespace platform::sdl
