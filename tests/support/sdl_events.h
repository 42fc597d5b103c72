// Input for tests that drive the SDL backend through SDL's own event queue.
#pragma once

#include <SDL.h>

#include <cstdint>

namespace sdl_test {

// A press and a release of `button` at (x, y) in the window, queued for the
// backend's next Dispatch; the release is returned, to be pushed again
// changed.
inline SDL_Event PushClick(uint32_t window, Uint8 button, int x, int y) {
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.windowID = window;
  e.button.button = button;
  e.button.clicks = 1;
  e.button.x = x;
  e.button.y = y;
  SDL_PushEvent(&e);
  e.type = SDL_MOUSEBUTTONUP;
  SDL_PushEvent(&e);
  return e;
}

}  // namespace sdl_test
