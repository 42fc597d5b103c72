// Drawing of the animated GIF view: the frame on show at the size its
// stretch mode gives (clipped to the widget), and in the design view a
// dotted outline of the widget in the window-frame colour.
#include <SDL.h>

#include "platform/sdl/painter.h"

namespace platform::sdl {

void Painter::DrawAniGif(const ui::AniGif& view, const ui::Rect& r) {
  const ui::PicturePtr& frames = view.Frames();
  const int n = view.CurrentFrame();
  if (frames && n >= 1 && n <= static_cast<int>(frames->frames.size())) {
    const ui::Rect d = view.DrawnRect();
    // One texture for the whole animation, loaded again at each frame: an
    // animation is drawn a frame at a time, and a texture per frame would
    // double every animation the view still keeps decoded.
    DrawPicture(frames, n - 1, {0, 0, frames->width, frames->height}, {r.x + d.x, r.y + d.y, d.w, d.h}, true);
  }
  if (view.UserMode()) return;
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  for (int x = r.x; x < r.x + r.w; x += 2) {
    SDL_RenderDrawPoint(renderer_, x, r.y);
    SDL_RenderDrawPoint(renderer_, x, r.y + r.h - 1);
  }
  for (int y = r.y; y < r.y + r.h; y += 2) {
    SDL_RenderDrawPoint(renderer_, r.x, y);
    SDL_RenderDrawPoint(renderer_, r.x + r.w - 1, y);
  }
}

}  // namespace platform::sdl
