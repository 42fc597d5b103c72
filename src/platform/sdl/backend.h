// The SDL2 backend: one SDL window per shown form, drawn from the widget
// model when something changed, and SDL's mouse, keyboard, IME and window
// events turned into calls on the Desktop's input routing. It is an event
// source of the Loop: with X11 the loop sleeps on the display connection,
// otherwise it wakes at a modest interval; either way an idle table costs
// next to no CPU.
//
// Only this folder includes SDL.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/loop.h"
#include "platform/message_boxes.h"
#include "platform/ui/desktop.h"
#include "platform/ui/png.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Cursor;
union SDL_Event;

namespace platform {

// The screen size for the layout scale: TARNEL_SCREEN=WxH when set, else the
// desktop's display mode (SDL video must be initialised), else 1024 x 768.
ui::Size ScreenSize();

}  // namespace platform

namespace platform::sdl {

class Fonts;
class Painter;

// The loop and the desktop must outlive the backend.
class Backend final : public EventSource {
 public:
  Backend(Loop& loop, ui::Desktop& desktop);
  ~Backend() override;
  Backend(const Backend&) = delete;
  Backend& operator=(const Backend&) = delete;

  // Initialises SDL video and fonts, installs the desktop's hooks (text
  // measuring, web navigation, opening pages) and joins the loop. False with
  // a reason when SDL video cannot start.
  bool Start(std::string* error = nullptr);
  bool Started() const { return started_; }
  // True with SDL's dummy or offscreen driver (no real display).
  bool Headless() const { return headless_; }

  // EventSource
  int Fd() const override;
  int MaxWaitMs() const override;
  // Called directly (tests), it pumps SDL as the loop does when the
  // connection is readable.
  void Dispatch(bool readable = true) override;

  // Applies window changes and redraws dirty forms now.
  void Sync();
  // The form drawn into RGBA pixels (software renderer).
  std::optional<ui::RgbaImage> Screenshot(const ui::Form& form);
  Fonts& GetFonts() { return *fonts_; }
  // The SDL window id of a shown form, 0 when it has no window.
  uint32_t WindowId(const ui::Form& form);

  // SDL_QUIT (the session asks the program to end).
  std::function<void()> on_quit;
  // Runs once, after the loop's first pass over the windows (which draws and
  // presents the first frame of every shown form).
  std::function<void()> after_first_sync;
  // The double-size version of a picture (drawn from a UI scale of 1.5 up),
  // or nullptr when it has none. Set before the first window is shown.
  std::function<ui::PicturePtr(const ui::Picture&)> double_picture;

 private:
  struct Window;
  Window* WindowOf(const ui::Form& form);
  ui::Form* FormOfWindowId(uint32_t id);
  // The renderer of a new window: SDL's first choice, unless that draws
  // with the processor anyway (below), then SDL's software renderer.
  SDL_Renderer* CreateRenderer(SDL_Window* window);
  void HandleEvent(const SDL_Event& e);
  void ApplyWindow(ui::Form& form, Window& w);
  void Draw(ui::Form& form, Window& w);
  void LogPresent(const ui::Form& form, uint64_t startCounter, uint64_t paintedCounter);
  void UpdateTextInput();
  void UpdateHover(ui::Form& form, int x, int y);
  // Milliseconds until a pending tooltip is due, or -1 when none is pending.
  int TooltipDueIn() const;
  // Design pixels to screen pixels and back at the desktop's UI scale.
  int ToScreen(int v) const;
  int FromScreen(int v) const;     // the design pixel a screen pixel lies in (input)
  int NearestDesign(int v) const;  // the nearest design position (window positions)

  Loop& loop_;
  ui::Desktop& desktop_;
  std::unique_ptr<Fonts> fonts_;
  std::map<const ui::Form*, std::unique_ptr<Window>> windows_;
  bool started_ = false;
  bool headless_ = false;
  bool rendererChecked_ = false;  // the first accelerated renderer was looked at
  bool softwareOnly_ = false;     // ... and found to rasterize on the processor
  int xfd_ = -1;
  void* xdisplay_ = nullptr;   // the X11 Display of xfd_
  uint32_t lastPump_ = 0;      // SDL_GetTicks() of the last SDL_PumpEvents
  uint32_t lastReadable_ = 0;  // ... and of the last wakeup by the connection
  // TARNEL_FRAME_LOG: a file that gets one line per present ("present FORM
  // MICROSECONDS_SINCE_EPOCH" the first time a form is shown, "paint FORM
  // MICROSECONDS DRAWING_MICROSECONDS" for what each drawing took with its
  // present, and without), for the performance script, and the renderer of
  // each window made ("renderer FORM NAME").
  std::FILE* frameLog_ = nullptr;
  // TARNEL_WHOLE_FRAMES=1: every frame draws and presents the whole window,
  // as before frames drew only what changed (to compare the two, and to rule
  // a missed change out when a picture looks wrong).
  bool wholeFrames_ = false;
  std::set<std::string> presented_;
  std::string composition_;
  bool textInputOn_ = false;
  std::array<int, 4> textRect_{};  // the text input rectangle last given to SDL
  // Tooltip and pointer of the widget under the mouse. tipFor_ is compared
  // with the desktop's hovered widget, never dereferenced on its own.
  const void* tipFor_ = nullptr;
  ui::Form* tipForm_ = nullptr;
  uint32_t hoverSince_ = 0;
  bool tipShown_ = false;
  int mouseX_ = 0, mouseY_ = 0;
  ui::MousePointer cursorShown_ = ui::MousePointer::Default;
  std::map<int, SDL_Cursor*> cursors_;
  // Dragging a borderless window: the form, and the mouse and window
  // positions when the drag began (screen pixels, so the window follows the
  // pointer exactly at a fractional scale).
  ui::Form* dragForm_ = nullptr;
  int dragMouseX_ = 0, dragMouseY_ = 0, dragLeft_ = 0, dragTop_ = 0;
};

// Message boxes: SDL's simple message box when there is a display and the
// automation endpoint is off, else one line on stderr (a modal box would
// stop the loop that serves the endpoint).
class SdlMessageBoxes final : public MessageBoxes {
 public:
  explicit SdlMessageBoxes(const Backend* backend, bool automation = false)
      : backend_(backend), automation_(automation) {}
  void Show(const std::string& title, const std::string& text) override;

 private:
  const Backend* backend_;
  bool automation_;
};

// Opens an http or https address in the user's browser (xdg-open, argv, no
// shell). Anything else is refused; returns whether it was started.
bool OpenInBrowser(const std::string& url);

}  // namespace platform::sdl
