// The X11 connection descriptor of SDL's display, so the loop can sleep in
// poll() until the server sends something. Kept apart: the X11 headers define
// names (Window, None, Status) that clash with ordinary code.
#include <SDL.h>
#include <SDL_syswm.h>

namespace platform::sdl {

int X11ConnectionFd(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return -1;
  if (!info.info.x11.display) return -1;
  return ConnectionNumber(info.info.x11.display);
#else
  (void)window;
  return -1;
#endif
}

}  // namespace platform::sdl
