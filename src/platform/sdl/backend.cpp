#include "platform/sdl/backend.h"

#include <SDL.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/sdl/fonts.h"
#include "platform/sdl/memory.h"
#include "platform/sdl/painter.h"

namespace platform {

ui::Size ScreenSize() {
  if (const char* env = std::getenv("TARNEL_SCREEN"))
    if (auto s = ui::ParseScreenSize(env)) return *s;
  if (SDL_WasInit(SDL_INIT_VIDEO)) {
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.w > 0 && mode.h > 0) return {mode.w, mode.h};
  }
  return {1024, 768};
}

}  // namespace platform

namespace platform::sdl {

int X11Connection(SDL_Window* window, void** display);
int X11QueuedEvents(void* display);

namespace {

constexpr int kTooltipDelayMs = 500;

// Whether an OpenGL renderer runs on one of Mesa's processor rasterizers
// (as under Xvfb, or without a usable GPU driver). Its context is current
// right after SDL creates it.
bool RasterizesOnProcessor(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name || std::strncmp(info.name, "opengl", 6) != 0)
    return false;
  using GetString = const unsigned char* (*)(unsigned);
  auto glGetString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (!glGetString) return false;
  constexpr unsigned kGlRenderer = 0x1F01;
  const auto* name = reinterpret_cast<const char*>(glGetString(kGlRenderer));
  if (!name) return false;
  for (const char* cpu : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"})
    if (std::strstr(name, cpu)) return true;
  return false;
}

// SDL key to the virtual-key code the key handlers expect; 0 for keys the
// table never looks at.
int VirtualKey(SDL_Keycode k) {
  if (k >= SDLK_a && k <= SDLK_z) return 'A' + (k - SDLK_a);
  if (k >= SDLK_0 && k <= SDLK_9) return '0' + (k - SDLK_0);
  if (k >= SDLK_F1 && k <= SDLK_F12) return ui::key::kF1 + (k - SDLK_F1);
  switch (k) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return ui::key::kReturn;
    case SDLK_ESCAPE:
      return ui::key::kEscape;
    case SDLK_BACKSPACE:
      return ui::key::kBack;
    case SDLK_TAB:
      return ui::key::kTab;
    case SDLK_SPACE:
      return ui::key::kSpace;
    case SDLK_LEFT:
      return ui::key::kLeft;
    case SDLK_RIGHT:
      return ui::key::kRight;
    case SDLK_UP:
      return ui::key::kUp;
    case SDLK_DOWN:
      return ui::key::kDown;
    case SDLK_HOME:
      return ui::key::kHome;
    case SDLK_END:
      return ui::key::kEnd;
    case SDLK_PAGEUP:
      return ui::key::kPageUp;
    case SDLK_PAGEDOWN:
      return ui::key::kPageDown;
    case SDLK_DELETE:
      return ui::key::kDelete;
    case SDLK_INSERT:
      return 45;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
      return ui::key::kShift;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
      return ui::key::kControl;
    case SDLK_LALT:
    case SDLK_RALT:
      return ui::key::kMenu;
    default:
      return 0;
  }
}

int ShiftState(Uint16 mod) {
  int s = 0;
  if (mod & KMOD_SHIFT) s |= ui::shift::kShift;
  if (mod & KMOD_CTRL) s |= ui::shift::kCtrl;
  if (mod & KMOD_ALT) s |= ui::shift::kAlt;
  return s;
}

int ButtonOf(Uint8 b) {
  switch (b) {
    case SDL_BUTTON_LEFT:
      return ui::button::kLeft;
    case SDL_BUTTON_RIGHT:
      return ui::button::kRight;
    case SDL_BUTTON_MIDDLE:
      return ui::button::kMiddle;
    default:
      return ui::button::kNone;
  }
}

int ButtonsOf(Uint32 state) {
  int b = 0;
  if (state & SDL_BUTTON_LMASK) b |= ui::button::kLeft;
  if (state & SDL_BUTTON_RMASK) b |= ui::button::kRight;
  if (state & SDL_BUTTON_MMASK) b |= ui::button::kMiddle;
  return b;
}

}  // namespace

// What was last applied to the SDL window, so only changes are sent
// (position and size in design pixels, as the form holds them).
struct Backend::Window {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  std::unique_ptr<Painter> painter;
  bool shown = false;
  ui::WindowState state = ui::WindowState::Normal;
  int left = -1, top = -1, width = -1, height = -1;
  std::string caption;
  bool topmost = false;
  int opacity = 255;
  bool borderless = false;
  int raiseSerial = 0;
  const ui::Form* owner = nullptr;
  // How a frame that redraws part of the window reaches the screen. SDL's
  // software renderer draws into the window's surface, which keeps its
  // pixels: the rectangles drawn are sent to the display and nothing else.
  // Another renderer's back buffer is undefined after a present: it draws
  // into a kept target texture, copied whole to the back buffer (cheap on a
  // GPU). Without either, every frame draws the whole window.
  bool surfacePresent = false;
  bool canTarget = false;
  SDL_Texture* target = nullptr;
  int targetW = 0, targetH = 0;
  // The window was exposed: the kept pixels are sent again whole.
  bool presentAll = false;
  // The window surface's pixels already mapped in (see MapInWhole).
  const void* prefaulted = nullptr;

  ~Window() {
    painter.reset();
    if (target) SDL_DestroyTexture(target);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
  }
};

Backend::Backend(Loop& loop, ui::Desktop& desktop) : loop_(loop), desktop_(desktop) {}

Backend::~Backend() {
  if (!started_) return;
  loop_.RemoveSource(this);
  desktop_.SetTextMeasurer({});
  desktop_.navigator = nullptr;
  desktop_.on_open_page = nullptr;
  windows_.clear();
  fonts_.reset();
  for (auto& [kind, cursor] : cursors_) SDL_FreeCursor(cursor);
  if (frameLog_) std::fclose(frameLog_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool Backend::Start(std::string* error) {
  if (started_) return true;
  UseLargeBlockMemory();
  // The first click on an inactive window is a click, as on the original desktop.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    if (error) *error = SDL_GetError();
    return false;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  headless_ = driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0);
  fonts_ = std::make_unique<Fonts>();
  if (const std::string why = fonts_->Complaint(); !why.empty())
    std::fprintf(stderr, "tarnel: %s\n", why.c_str());
  started_ = true;
  desktop_.SetScreenSize(platform::ScreenSize());
  desktop_.SetTextMeasurer([this](const std::string& s, double pt, bool bold, int wrap) {
    return fonts_->Ok() ? fonts_->Measure(s, pt, bold, wrap) : ui::EstimateTextSize(s, pt, bold, wrap);
  });
  // No page is rendered: an http(s) address counts as loaded (the view shows
  // its host and opens it in the browser on a click); anything else fails.
  desktop_.navigator = [this](ui::WebView& view) {
    std::string form = view.GetForm().Name(), name = view.FullName(), url = view.LocationUrl();
    loop_.Post([this, form, name, url] {
      auto* v = dynamic_cast<ui::WebView*>(desktop_.FindWidget(form + "." + name));
      if (!v || !v->Busy() || v->LocationUrl() != url) return;
      if (url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0)
        v->CompleteNavigation();
      else
        v->FailNavigation(-1);
    });
  };
  desktop_.on_open_page = [](ui::WebView& view) { OpenInBrowser(view.LocationUrl()); };
  if (const char* log = std::getenv("TARNEL_FRAME_LOG"); log && *log) frameLog_ = std::fopen(log, "a");
  if (const char* whole = std::getenv("TARNEL_WHOLE_FRAMES")) wholeFrames_ = std::strcmp(whole, "1") == 0;
  loop_.AddSource(this);
  return true;
}

int Backend::TooltipDueIn() const {
  if (tipShown_ || !tipFor_ || tipFor_ != desktop_.Hovered()) return -1;
  const ui::Widget* w = desktop_.Hovered();
  if (w->ToolTipText().empty()) return -1;
  int elapsed = static_cast<int>(SDL_GetTicks() - hoverSince_);
  return std::max(0, kTooltipDelayMs - elapsed);
}

int Backend::ToScreen(int v) const {
  return static_cast<int>(std::lround(v * desktop_.UiScale()));
}

int Backend::FromScreen(int v) const {
  return static_cast<int>(std::floor(v / desktop_.UiScale()));
}

int Backend::NearestDesign(int v) const {
  return static_cast<int>(std::lround(v / desktop_.UiScale()));
}

int Backend::Fd() const {
  if (!started_ || desktop_.AnyDirty() || TooltipDueIn() >= 0) return -1;
  if (xfd_ < 0) return -1;
  // Events already read from the connection (by Xlib, or taken into SDL's
  // queue) would not wake poll(). Neither look reads from the connection.
  if (X11QueuedEvents(xdisplay_) > 0) return -1;
  if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) return -1;
  return xfd_;
}

int Backend::MaxWaitMs() const {
  if (!started_) return 100;
  if (desktop_.AnyDirty()) return 0;
  int tip = TooltipDueIn();
  if (xfd_ >= 0) return tip >= 0 ? tip : 0;  // asked only when events are pending or a tooltip is due
  int idle = headless_ ? 100 : 15;
  return tip >= 0 ? std::min(tip, idle) : idle;
}

void Backend::Dispatch(bool readable) {
  if (!started_) return;
  // Pumping costs a round of reads on the X connection that find nothing on
  // most wakeups (the main tick wakes the loop 20 times a second). With a
  // connection to watch, SDL is pumped when it has something to read or
  // Xlib already holds events; while text input is on, on every wakeup for
  // two seconds after the last input (an input method answers a key over
  // its own bus, after the key); and at least once a second for what SDL
  // notices outside the connection (its SIGINT/SIGTERM handler).
  const uint32_t now = SDL_GetTicks();
  if (readable) lastReadable_ = now;
  const bool composing = textInputOn_ && now - lastReadable_ < 2000;
  if (xfd_ < 0 || readable || composing || X11QueuedEvents(xdisplay_) > 0 || now - lastPump_ >= 1000) {
    SDL_PumpEvents();
    lastPump_ = now;
  }
  SDL_Event e;
  while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) HandleEvent(e);
  UpdateTextInput();
  if (TooltipDueIn() == 0 && tipForm_) {
    tipShown_ = true;
    tipForm_->RequestRepaint();
  }
  Sync();
  if (after_first_sync) {
    auto then = std::move(after_first_sync);
    after_first_sync = nullptr;
    then();
  }
}

Backend::Window* Backend::WindowOf(const ui::Form& form) {
  auto it = windows_.find(&form);
  return it == windows_.end() ? nullptr : it->second.get();
}

uint32_t Backend::WindowId(const ui::Form& form) {
  Window* w = WindowOf(form);
  return w && w->window ? SDL_GetWindowID(w->window) : 0;
}

ui::Form* Backend::FormOfWindowId(uint32_t id) {
  SDL_Window* win = SDL_GetWindowFromID(id);
  if (!win) return nullptr;
  for (ui::Form* f : desktop_.Forms()) {
    Window* w = WindowOf(*f);
    if (w && w->window == win) return f;
  }
  return nullptr;
}

void Backend::Sync() {
  if (!started_) return;
  // Windows of forms that left the desktop (keys only; the forms may be gone).
  for (auto it = windows_.begin(); it != windows_.end();) {
    const auto& forms = desktop_.Forms();
    if (std::find(forms.begin(), forms.end(), it->first) == forms.end()) {
      if (dragForm_ == it->first) dragForm_ = nullptr;
      it = windows_.erase(it);
    } else {
      ++it;
    }
  }
  for (ui::Form* form : desktop_.Forms()) {
    Window* w = WindowOf(*form);
    if (!w && form->Visible()) {
      auto created = std::make_unique<Window>();
      Uint32 flags = SDL_WINDOW_HIDDEN | (form->Borderless() ? SDL_WINDOW_BORDERLESS : 0);
      created->window = SDL_CreateWindow(form->Caption().c_str(), ToScreen(form->Left()),
                                         ToScreen(form->Top()), std::max(1, ToScreen(form->Width())),
                                         std::max(1, ToScreen(form->Height())), flags);
      if (!created->window) continue;
      created->renderer = CreateRenderer(created->window);
      SDL_RendererInfo info{};
      if (frameLog_ && created->renderer && SDL_GetRendererInfo(created->renderer, &info) == 0) {
        std::fprintf(frameLog_, "renderer %s %s\n", form->Name().c_str(), info.name);
        std::fflush(frameLog_);
      }
      if (created->renderer && SDL_GetRendererInfo(created->renderer, &info) == 0) {
        created->surfacePresent = info.name && std::strcmp(info.name, "software") == 0;
        created->canTarget = (info.flags & SDL_RENDERER_TARGETTEXTURE) != 0;
      }
      if (created->renderer)
        created->painter =
            std::make_unique<Painter>(created->renderer, *fonts_, desktop_.UiScale(), double_picture);
      created->borderless = form->Borderless();
      created->caption = form->Caption();
      if (xfd_ < 0) xfd_ = X11Connection(created->window, &xdisplay_);
      w = created.get();
      windows_[form] = std::move(created);
      form->ClearWindowDirty();
      ApplyWindow(*form, *w);
      form->MarkDirty();
    } else if (w && form->WindowDirty()) {
      form->ClearWindowDirty();
      ApplyWindow(*form, *w);
    }
    if (!form->Visible() || form->Minimized() || !w) {
      // Nothing to draw now; showing or restoring redraws everything. (A
      // widget marks its form when it changes: a clean form has nothing to
      // clear, and the hidden dialogs are not walked on every wakeup.)
      if (form->Dirty()) form->ClearDirty();
      form->ClearWindowDirty();
      continue;
    }
    if (form->Dirty()) Draw(*form, *w);
  }
}

SDL_Renderer* Backend::CreateRenderer(SDL_Window* window) {
  if (!softwareOnly_) {
    SDL_Renderer* r = SDL_CreateRenderer(window, -1, 0);
    // A processor rasterizing OpenGL fills every texture's pixels of a
    // frame through the GL pipeline: a table repaint cost some 20 ms there
    // against about 1.5 ms with SDL's own software renderer. A renderer the
    // user asked for (SDL_RENDER_DRIVER) is kept.
    if (r && !rendererChecked_ && !SDL_GetHint(SDL_HINT_RENDER_DRIVER)) {
      rendererChecked_ = true;
      if (RasterizesOnProcessor(r)) {
        SDL_DestroyRenderer(r);
        r = nullptr;
        softwareOnly_ = true;
        // The window's pixels go to the X server as they are, not through
        // an OpenGL texture again.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
      }
    }
    if (r) return r;
  }
  return SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
}

void Backend::ApplyWindow(ui::Form& form, Window& w) {
  SDL_Window* win = w.window;
  if (form.Caption() != w.caption) {
    w.caption = form.Caption();
    SDL_SetWindowTitle(win, w.caption.c_str());
  }
  if (form.Borderless() != w.borderless) {
    w.borderless = form.Borderless();
    SDL_SetWindowBordered(win, w.borderless ? SDL_FALSE : SDL_TRUE);
  }
  if (form.Width() != w.width || form.Height() != w.height) {
    w.width = form.Width();
    w.height = form.Height();
    SDL_SetWindowSize(win, std::max(1, ToScreen(w.width)), std::max(1, ToScreen(w.height)));
    form.MarkDirty();
  }
  if (form.Left() != w.left || form.Top() != w.top) {
    w.left = form.Left();
    w.top = form.Top();
    SDL_SetWindowPosition(win, ToScreen(w.left), ToScreen(w.top));
  }
  if (form.Topmost() != w.topmost) {
    w.topmost = form.Topmost();
    SDL_SetWindowAlwaysOnTop(win, w.topmost ? SDL_TRUE : SDL_FALSE);
  }
  if (form.Opacity() != w.opacity) {
    w.opacity = form.Opacity();
    SDL_SetWindowOpacity(win, w.opacity / 255.0f);  // ignored where unsupported
  }
  if (form.Visible() != w.shown) {
    w.shown = form.Visible();
    if (w.shown) {
      SDL_ShowWindow(win);
      form.MarkDirty();
    } else {
      SDL_HideWindow(win);
    }
  }
  if (w.shown && form.GetWindowState() != w.state) {
    w.state = form.GetWindowState();
    if (w.state == ui::WindowState::Minimized) {
      SDL_MinimizeWindow(win);
    } else {
      SDL_RestoreWindow(win);
      if (w.state == ui::WindowState::Maximized) SDL_MaximizeWindow(win);
      form.MarkDirty();
    }
  }
  if (form.Owner() != w.owner) {
    // An owned window stays above its owner (a transient window on X11).
    Window* ownerWindow = form.Owner() ? WindowOf(*form.Owner()) : nullptr;
    if (ownerWindow && ownerWindow->window) {
      w.owner = form.Owner();
      SDL_SetWindowModalFor(win, ownerWindow->window);
    }
  }
  if (form.RaiseSerial() != w.raiseSerial) {
    w.raiseSerial = form.RaiseSerial();
    if (w.shown) SDL_RaiseWindow(win);
  }
}

void Backend::Draw(ui::Form& form, Window& w) {
  if (!w.painter) return;
  bool focusedHere = desktop_.ActiveForm() == &form;
  const ui::Widget* hovered = desktop_.Hovered();
  bool tip = tipShown_ && tipForm_ == &form && hovered && tipFor_ == hovered;
  w.painter->SetTooltip(tip ? hovered->ToolTipText() : std::string(), mouseX_ + 2, mouseY_ + 20);
  const uint64_t t0 = frameLog_ ? SDL_GetPerformanceCounter() : 0;
  // Part of the window is drawn only where the pixels around it are kept.
  bool keeps = w.surfacePresent && !wholeFrames_;
  bool fresh = false;
  if (!keeps && w.canTarget && !wholeFrames_) {
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(w.renderer, &ow, &oh);
    if (!w.target || w.targetW != ow || w.targetH != oh) {
      if (w.target) SDL_DestroyTexture(w.target);
      w.target = SDL_CreateTexture(w.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, ow, oh);
      w.targetW = ow;
      w.targetH = oh;
      fresh = true;
    }
    keeps = w.target && SDL_SetRenderTarget(w.renderer, w.target) == 0;
  }
  std::vector<ui::Rect> area;
  if (!keeps || fresh || form.FullyDirty())
    area.push_back({0, 0, form.Width(), form.Height()});
  else
    area = form.DamagedRects();
  if (w.surfacePresent) {
    // A new window surface (the window made or resized) is written whole
    // by this frame.
    SDL_Surface* surface = SDL_GetWindowSurface(w.window);
    if (surface && surface->pixels != w.prefaulted) {
      w.prefaulted = surface->pixels;
      MapInWhole(surface->pixels, static_cast<size_t>(surface->h) * surface->pitch);
    }
    // The software renderer draws into it: the painter may too.
    w.painter->SetTarget(surface);
  }
  const std::vector<SDL_Rect> drawn = w.painter->PaintArea(form, area, focusedHere ? composition_ : std::string());
  const uint64_t t1 = frameLog_ ? SDL_GetPerformanceCounter() : 0;
  if (w.surfacePresent && !wholeFrames_) {
    SDL_RenderFlush(w.renderer);
    if (w.presentAll)
      SDL_UpdateWindowSurface(w.window);
    else if (!drawn.empty())
      SDL_UpdateWindowSurfaceRects(w.window, drawn.data(), static_cast<int>(drawn.size()));
  } else if (keeps) {
    SDL_SetRenderTarget(w.renderer, nullptr);
    SDL_RenderCopy(w.renderer, w.target, nullptr, nullptr);
    SDL_RenderPresent(w.renderer);
  } else {
    SDL_RenderPresent(w.renderer);
  }
  w.presentAll = false;
  if (frameLog_ && (!drawn.empty() || !w.surfacePresent)) LogPresent(form, t0, t1);
  w.painter->Sweep();
  form.ClearDirty();
}

void Backend::LogPresent(const ui::Form& form, uint64_t startCounter, uint64_t paintedCounter) {
  const double perUs = static_cast<double>(SDL_GetPerformanceFrequency()) / 1e6;
  const double us = static_cast<double>(SDL_GetPerformanceCounter() - startCounter) / perUs;
  const double paintUs = static_cast<double>(paintedCounter - startCounter) / perUs;
  if (presented_.insert(form.Name()).second) {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::fprintf(frameLog_, "present %s %lld\n", form.Name().c_str(),
                 static_cast<long long>(ts.tv_sec) * 1'000'000 + ts.tv_nsec / 1000);
  }
  std::fprintf(frameLog_, "paint %s %.0f %.0f\n", form.Name().c_str(), us, paintUs);
  std::fflush(frameLog_);
}

void Backend::UpdateTextInput() {
  ui::Form* form = desktop_.ActiveForm();
  ui::Widget* focused = form ? form->Focused() : nullptr;
  bool want = focused && focused->Kind() == ui::WidgetKind::TextBox && form->Visible();
  if (want) {
    ui::Rect r = focused->FormBounds();
    SDL_Rect rect{ToScreen(r.x), ToScreen(r.y), ToScreen(r.w), ToScreen(r.h)};
    // Told to the input method only when it moved: this runs on every wakeup.
    const std::array<int, 4> now{rect.x, rect.y, rect.w, rect.h};
    if (!textInputOn_ || now != textRect_) {
      textRect_ = now;
      SDL_SetTextInputRect(&rect);
    }
  }
  if (want == textInputOn_ && SDL_IsTextInputActive() == (want ? SDL_TRUE : SDL_FALSE)) return;
  textInputOn_ = want;
  if (want) {
    SDL_StartTextInput();
  } else {
    SDL_StopTextInput();
    composition_.clear();
  }
}

void Backend::HandleEvent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      if (on_quit) on_quit();
      return;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      // The kept target textures lost their pixels.
      for (auto& [form, w] : windows_) const_cast<ui::Form*>(form)->MarkDirty();
      return;
    case SDL_WINDOWEVENT: {
      ui::Form* form = FormOfWindowId(e.window.windowID);
      if (!form) return;
      Window* w = WindowOf(*form);
      switch (e.window.event) {
        case SDL_WINDOWEVENT_MINIMIZED:
          w->state = ui::WindowState::Minimized;
          form->SetWindowState(ui::WindowState::Minimized);
          break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
          if (w->state == ui::WindowState::Minimized) {
            w->state = ui::WindowState::Normal;
            form->SetWindowState(ui::WindowState::Normal);
          }
          form->MarkDirty();
          break;
        case SDL_WINDOWEVENT_MOVED:
          // A window being dragged already has its design position.
          if (form == dragForm_) break;
          w->left = NearestDesign(e.window.data1);
          w->top = NearestDesign(e.window.data2);
          form->Move(w->left, w->top);
          break;
        case SDL_WINDOWEVENT_EXPOSED:
          // The window's surface still holds the picture: sent again, not
          // drawn again.
          if (w->surfacePresent && !form->Dirty()) {
            w->presentAll = true;
            form->RequestRepaint();
          } else {
            form->MarkDirty();
          }
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_SHOWN:
          form->MarkDirty();
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          desktop_.Activate(form);
          break;
        case SDL_WINDOWEVENT_CLOSE:
          if (form->on_close_request)
            form->on_close_request();
          else
            form->Hide();
          break;
        default:
          break;
      }
      return;
    }
    case SDL_MOUSEBUTTONDOWN: {
      ui::Form* form = FormOfWindowId(e.button.windowID);
      if (!form || !form->Enabled()) return;
      // A press dismisses the tooltip until the mouse moves again.
      if (tipShown_ && tipForm_) tipForm_->RequestRepaint();
      tipShown_ = false;
      tipFor_ = nullptr;
      // SDL counts clicks in a row: every second one is a double click.
      bool dbl = e.button.clicks >= 2 && e.button.clicks % 2 == 0;
      desktop_.MouseDown(*form, FromScreen(e.button.x), FromScreen(e.button.y), ButtonOf(e.button.button),
                         ShiftState(SDL_GetModState()), dbl);
      if (form->MoveDragRequested()) {
        form->ClearMoveDrag();
        if (e.button.button == SDL_BUTTON_LEFT) {
          // The window manager's move takes the mouse: the pressed widget
          // sees no release.
          desktop_.ReleaseCapture();
          dragForm_ = form;
          SDL_GetGlobalMouseState(&dragMouseX_, &dragMouseY_);
          dragLeft_ = ToScreen(form->Left());
          dragTop_ = ToScreen(form->Top());
          if (Window* w = WindowOf(*form); w && w->window)
            SDL_GetWindowPosition(w->window, &dragLeft_, &dragTop_);
          SDL_CaptureMouse(SDL_TRUE);
        }
      }
      return;
    }
    case SDL_MOUSEBUTTONUP: {
      if (dragForm_ && e.button.button == SDL_BUTTON_LEFT) {
        dragForm_ = nullptr;
        SDL_CaptureMouse(SDL_FALSE);
        return;
      }
      ui::Form* form = FormOfWindowId(e.button.windowID);
      if (!form || !form->Enabled()) return;
      desktop_.MouseUp(*form, FromScreen(e.button.x), FromScreen(e.button.y), ButtonOf(e.button.button),
                       ShiftState(SDL_GetModState()));
      return;
    }
    case SDL_MOUSEMOTION: {
      if (dragForm_) {
        int gx = 0, gy = 0;
        SDL_GetGlobalMouseState(&gx, &gy);
        // The window moves by whole screen pixels with the pointer; the form
        // keeps the design position nearest to it.
        int x = dragLeft_ + gx - dragMouseX_, y = dragTop_ + gy - dragMouseY_;
        Window* w = WindowOf(*dragForm_);
        if (w && w->window) {
          w->left = NearestDesign(x);
          w->top = NearestDesign(y);
          SDL_SetWindowPosition(w->window, x, y);
          dragForm_->Move(w->left, w->top);
        } else {
          dragForm_->Move(NearestDesign(x), NearestDesign(y));
        }
        return;
      }
      ui::Form* form = FormOfWindowId(e.motion.windowID);
      if (!form || !form->Enabled()) return;
      int x = FromScreen(e.motion.x), y = FromScreen(e.motion.y);
      desktop_.MouseMove(*form, x, y, ButtonsOf(e.motion.state), ShiftState(SDL_GetModState()));
      UpdateHover(*form, x, y);
      return;
    }
    case SDL_MOUSEWHEEL: {
      ui::Widget* w = desktop_.Hovered();
      if (!w || !w->Enabled()) return;
      if (w->Kind() == ui::WidgetKind::ListBox) {
        auto* list = static_cast<ui::ListBox*>(w);
        list->SetTopIndex(
            std::min(list->TopIndex() - 3 * e.wheel.y, std::max(0, list->ListCount() - list->VisibleRows())));
      } else if (w->Kind() == ui::WidgetKind::TextBox) {
        auto* box = static_cast<ui::TextBox*>(w);
        if (box->MultiLine()) box->SetTopLine(box->TopLine() - 3 * e.wheel.y);
      }
      return;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      ui::Form* form = FormOfWindowId(e.key.windowID);
      if (!form || !form->Enabled()) return;
      int vk = VirtualKey(e.key.keysym.sym);
      if (vk == 0) return;
      // While the IME composes, its keys belong to it.
      if (!composition_.empty() && e.type == SDL_KEYDOWN) return;
      if (e.type == SDL_KEYDOWN)
        desktop_.KeyDown(*form, vk, ShiftState(e.key.keysym.mod));
      else
        desktop_.KeyUp(*form, vk, ShiftState(e.key.keysym.mod));
      return;
    }
    case SDL_TEXTINPUT: {
      ui::Form* form = FormOfWindowId(e.text.windowID);
      if (!form) form = desktop_.ActiveForm();
      composition_.clear();
      if (form && form->Enabled()) desktop_.TextInput(*form, e.text.text);
      return;
    }
    case SDL_TEXTEDITING: {
      composition_ = e.edit.text;
      // Drawn at the caret, inside the focused text box.
      if (ui::Form* form = desktop_.ActiveForm()) {
        if (ui::Widget* box = form->Focused())
          box->Invalidate();
        else
          form->MarkDirty();
      }
      return;
    }
    default:
      return;
  }
}

void Backend::UpdateHover(ui::Form& form, int x, int y) {
  mouseX_ = x;
  mouseY_ = y;
  const ui::Widget* hovered = desktop_.Hovered();
  if (hovered != tipFor_ || &form != tipForm_) {
    if (tipShown_ && tipForm_) tipForm_->RequestRepaint();
    tipShown_ = false;
    tipFor_ = hovered;
    tipForm_ = &form;
    hoverSince_ = SDL_GetTicks();
  }
  // The pointer: the widget's own, else the text beam over text boxes.
  ui::MousePointer p = hovered ? hovered->GetMousePointer() : form.GetMousePointer();
  if (p == ui::MousePointer::Default && hovered && hovered->Kind() == ui::WidgetKind::TextBox)
    p = ui::MousePointer::IBeam;
  if (p == cursorShown_) return;
  cursorShown_ = p;
  SDL_SystemCursor id = SDL_SYSTEM_CURSOR_ARROW;
  switch (p) {
    case ui::MousePointer::Hand:
      id = SDL_SYSTEM_CURSOR_HAND;
      break;
    case ui::MousePointer::SizeAll:
      id = SDL_SYSTEM_CURSOR_SIZEALL;
      break;
    case ui::MousePointer::IBeam:
      id = SDL_SYSTEM_CURSOR_IBEAM;
      break;
    case ui::MousePointer::Wait:
      id = SDL_SYSTEM_CURSOR_WAIT;
      break;
    default:
      break;
  }
  SDL_Cursor*& c = cursors_[id];
  if (!c) c = SDL_CreateSystemCursor(id);
  if (c) SDL_SetCursor(c);
}

std::optional<ui::RgbaImage> Backend::Screenshot(const ui::Form& form) {
  if (!fonts_) fonts_ = std::make_unique<Fonts>();
  return RenderForm(form, *fonts_, desktop_.UiScale(), double_picture);
}

void SdlMessageBoxes::Show(const std::string& title, const std::string& text) {
  bool windowed = !automation_ && backend_ && backend_->Started() && !backend_->Headless();
  if (windowed && SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_WARNING, title.c_str(), text.c_str(), nullptr) == 0)
    return;
  std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
}

bool OpenInBrowser(const std::string& url) {
  if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) return false;
  // Control characters have no place in an address handed to another program.
  for (unsigned char c : url)
    if (c < 0x20 || c == 0x7F) return false;
  char* argv[] = {const_cast<char*>("xdg-open"), const_cast<char*>(url.c_str()), nullptr};
  // Started through an intermediate child that exits at once, so the table
  // neither waits for the browser nor leaves a zombie behind.
  pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    if (fork() == 0) {
      execvp(argv[0], argv);
      _exit(127);
    }
    _exit(0);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace platform::sdl
