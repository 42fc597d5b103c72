// The set of forms of one client: the registry the backend draws from and the
// automation endpoint looks names up in, the routing of mouse and keyboard
// input to the forms' and widgets' handlers (shared by real input and the
// automation endpoint), the record of message boxes shown, and the hooks a
// backend installs (text measuring, web navigation).
//
// One Desktop per Client; nothing here is global.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/message_boxes.h"
#include "platform/ui/form.h"

namespace platform::ui {

struct MessageBoxRecord {
  std::string title;
  std::string text;
};

// The desktop's default text measure without a backend: a character of a
// double-byte script is one em wide, others half an em; lines are 1.2 em.
Size EstimateTextSize(const std::string& utf8, double points, bool bold, int wrapWidth);

// Parses "WxH" (TARNEL_SCREEN); nothing for anything else.
std::optional<Size> ParseScreenSize(const std::string& text);

class Desktop {
 public:
  Desktop();
  ~Desktop();
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;

  // ---- Registry --------------------------------------------------------------
  // Registers a form under its name (a later form with the same name replaces
  // the earlier one in lookups). The form must outlive its registration.
  void Register(Form& form);
  void Unregister(Form& form);
  Form* FindForm(const std::string& name) const;
  const std::vector<Form*>& Forms() const { return forms_; }
  // "Score.Image1(0)" names a widget of form Score; a name without a form
  // ("AnNiu(2)") is looked up in `defaultForm`.
  Widget* FindWidget(const std::string& path, const std::string& defaultForm = "MainForm") const;
  // True when any registered form needs drawing or window changes.
  bool AnyDirty() const;

  // The form that has the keyboard (the last one shown, clicked or activated).
  Form* ActiveForm() const { return active_; }
  void Activate(Form* form);

  // ---- Screen ----------------------------------------------------------------
  // TARNEL_SCREEN when set, else what the backend reports, else 1024 x 768.
  Size ScreenSize() const { return screen_; }
  void SetScreenSize(Size s) { screen_ = s; }
  // The factor the backend draws every window by on a large screen. Forms,
  // widgets, input and the automation dump keep design pixels; only the
  // backend multiplies.
  double UiScale() const { return uiScale_; }
  void SetUiScale(double s) { uiScale_ = s >= 1.0 ? s : 1.0; }

  // ---- Input (pixels in the form's client area) ------------------------------
  // Mouse: a press goes to the widget under the point (HitTest) and captures
  // the mouse until release: moves and the release go to that widget. A
  // release over the pressed widget also fires on_click. A second press with
  // `doubleClick` set fires on_dbl_click instead of on_mouse_down. A press on
  // a focusable widget gives it the focus; a press on an image or label
  // gives it to the canvas holding it.
  void MouseDown(Form& form, int x, int y, int button, int shift, bool doubleClick = false);
  void MouseUp(Form& form, int x, int y, int button, int shift);
  void MouseMove(Form& form, int x, int y, int buttons, int shift);
  // Keys: the form's on_key_down first when it has KeyPreview (it may swallow
  // the key by setting it to 0), then the focused widget's, or the form's
  // (once) when nothing has the focus. Editing keys then edit a focused text
  // box. Enter, Backspace and Escape also produce a key press (13, 8, 27).
  void KeyDown(Form& form, int keyCode, int shift);
  void KeyUp(Form& form, int keyCode, int shift);
  // Committed text (typing, IME): one key press per character (form first
  // with KeyPreview, then the focused widget), then the remaining characters
  // are typed into a focused text box.
  void TextInput(Form& form, const std::string& utf8);
  // Ends the capture of the mouse by the pressed widget (before a window
  // drag): the release then reaches no handler.
  void ReleaseCapture();
  // The widget the mouse is captured by, or nullptr.
  Widget* Captured() const { return captured_; }
  // The widget last under the mouse (for tooltips and pointers).
  Widget* Hovered() const { return hovered_; }

  // Direct delivery to one widget, as the automation endpoint does it
  // (coordinates relative to the widget; the widget's centre when absent).
  void ClickWidget(Widget& w);
  void DoubleClickWidget(Widget& w);
  void MouseWidget(Widget& w, const std::string& action, int button, int shift, std::optional<int> x,
                   std::optional<int> y);

  // ---- Message boxes ---------------------------------------------------------
  void RecordMessageBox(std::string title, std::string text);
  const std::vector<MessageBoxRecord>& MessageBoxesShown() const { return messageBoxes_; }

  // ---- Backend hooks ---------------------------------------------------------
  // Measures a text at a font size (points) for AutoSize labels; wrapWidth 0
  // = no wrapping. The default estimates: a character of a double-byte
  // script one em wide, others half an em, lines 1.2 em high.
  using TextMeasurer = std::function<Size(const std::string& utf8, double points, bool bold, int wrapWidth)>;
  void SetTextMeasurer(TextMeasurer m) { measurer_ = std::move(m); }
  Size MeasureText(const std::string& utf8, double points, bool bold, int wrapWidth = 0) const;
  // Receives every WebView::Navigate; the backend completes or fails it.
  std::function<void(WebView&)> navigator;
  // Called when a web view is clicked (the backend opens the page).
  std::function<void(WebView&)> on_open_page;

 private:
  friend class Form;
  void FormGone(Form& form);
  Widget* Target(Form& form, int x, int y) const;

  std::vector<Form*> forms_;
  Form* active_ = nullptr;
  Size screen_{1024, 768};
  double uiScale_ = 1.0;
  Widget* captured_ = nullptr;
  Form* capturedForm_ = nullptr;
  bool capturedOnForm_ = false;
  bool dblPress_ = false;
  Widget* hovered_ = nullptr;
  std::vector<MessageBoxRecord> messageBoxes_;
  TextMeasurer measurer_;
};

// Message boxes that are recorded on the desktop (for the automation dump)
// and then shown by another implementation.
class RecordingMessageBoxes final : public MessageBoxes {
 public:
  RecordingMessageBoxes(Desktop& desktop, MessageBoxes& shower) : desktop_(desktop), shower_(shower) {}
  void Show(const std::string& title, const std::string& text) override;

 private:
  Desktop& desktop_;
  MessageBoxes& shower_;
};

}  // namespace platform::ui
