// The X11 connection of SDL's display, so the loop can sleep in poll() until
// the server sends something, and the count of events Xlib has already read
// from it (which would not wake poll()). Kept apart: the X11 headers define
// names (Window, None, Status) that clash with ordinary code.
#include <SDL.h>
#include <SDL_syswm.h>

namespace platform::sdl {

// The connection's descriptor, or -1 when the window is not on X11; `display`
// receives the Display (nullptr when not on X11).
int X11Connection(SDL_Window* window, void** display) {
  *display = nullptr;
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return -1;
  if (!info.info.x11.display) return -1;
  *display = info.info.x11.display;
  return ConnectionNumber(info.info.x11.display);
#else
  (void)window;
  return -1;
#endif
}

// Events in Xlib's queue, read from the connection but not yet taken by SDL.
// QLength reads the queue's length without a request or a read.
int X11QueuedEvents(void* display) {
#if defined(SDL_VIDEO_DRIVER_X11)
  return display ? QLength(static_cast<Display*>(display)) : 0;
#else
  (void)display;
  return 0;
#endif
}

}  // namespace platform::sdl
