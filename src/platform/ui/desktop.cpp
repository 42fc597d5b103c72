/*
 * Routes mouse and keyboard events from the registered forms to their widgets, and raises handlers
 * in the order the view expects. Desktop tracks the active form, the hovered widget, and the
 * widget (or form) captured by a press until its release. MouseMove and MouseUp go to the capture,
 * and a click needs release over the pressed widget. Keys reach the form first under KeyPreview,
 * then the focused widget. Text boxes and lists apply their own editing and selection after the
 * handlers. ClickWidget, DoubleClickWidget and MouseWidget fire the same handlers without a
 * pointer. Text is measured by a set measurer, or else estimated.
 */
#include "platform/ui/desktop.h"

#include <algorithm>
#include <cstdlib>

#include "platform/ui/utf8.h"

namespace platform::ui {

Size EstimateTextSize(const std::string& text, double points, bool bold, int wrapWidth) {
  // The em is at least 1 px and a line is 1.2 em rounded. With em 12, a line is 14, a wide
  // character 12, and a narrow one 6 (7 when bold).
  int em = std::max(1, PointsToPixels(points));
  int lineHeight = static_cast<int>(em * 1.2 + 0.5);
  int widest = 0, lines = 1, x = 0;
  for (uint32_t cp : utf8::Decode(text)) {
    if (cp == '\r') continue;
    if (cp == '\n') {
      ++lines;
      x = 0;
      continue;
    }
    int w = utf8::IsWide(cp) ? em : (em + 1) / 2 + (bold ? 1 : 0);
    // A line breaks before a character that would overflow, but never before its first character,
    // so a character wider than wrapWidth still fits on a line of its own. Empty text gives width
    // 0 and one line.
    if (wrapWidth > 0 && x > 0 && x + w > wrapWidth) {
      ++lines;
      x = 0;
    }
    x += w;
    widest = std::max(widest, x);
  }
  return {widest, lines * lineHeight};
}

std::optional<Size> ParseScreenSize(const std::string& text) {
  auto x = text.find_first_of("xX");
  // Splits at the first x or X; "800x600" parses, while "x600" and "800x" do not.
  if (x == std::string::npos || x == 0 || x + 1 >= text.size()) return std::nullopt;
  auto number = [](const std::string& s) -> int {
    // Each side must be one to five digits, which keeps stoi in range. Signs, spaces and six-digit
    // values fail, and a zero side is refused below.
    if (s.empty() || s.size() > 5 || !std::all_of(s.begin(), s.end(), ::isdigit)) return -1;
    return std::stoi(s);
  };
  int w = number(text.substr(0, x)), h = number(text.substr(x + 1));
  if (w <= 0 || h <= 0) return std::nullopt;
  return Size{w, h};
}

Desktop::Desktop() {
  // A missing or unparsable environment value leaves the default screen size.
  if (const char* env = std::getenv("TARNEL_SCREEN"))
    if (auto s = ParseScreenSize(env)) screen_ = *s;
}

Desktop::~Desktop() {
  // Clears each form's back-pointer so no form reaches a destroyed desktop.
  for (Form* f : forms_) f->desktop_ = nullptr;
}

void Desktop::Register(Form& form) {
  if (form.desktop_ == this) return;
  // A form belongs to one desktop at a time; registering elsewhere first unregisters it there.
  if (form.desktop_) form.desktop_->Unregister(form);
  forms_.push_back(&form);
  form.desktop_ = this;
  // Marks the form and its window dirty so the new desktop draws them.
  form.MarkDirty();
  form.windowDirty_ = true;
}

void Desktop::Unregister(Form& form) {
  auto it = std::find(forms_.begin(), forms_.end(), &form);
  if (it == forms_.end()) return;
  forms_.erase(it);
  form.desktop_ = nullptr;
  FormGone(form);
}

void Desktop::FormGone(Form& form) {
  // Drops every reference to the form: active, capture and hover.
  if (active_ == &form) active_ = nullptr;
  if (capturedForm_ == &form) {
    captured_ = nullptr;
    capturedForm_ = nullptr;
    capturedOnForm_ = false;
  }
  if (hovered_ && &hovered_->GetForm() == &form) hovered_ = nullptr;
}

Form* Desktop::FindForm(const std::string& name) const {
  // Searched newest first, so with duplicate names the form registered last wins.
  for (auto it = forms_.rbegin(); it != forms_.rend(); ++it)
    if ((*it)->Name() == name) return *it;
  return nullptr;
}

Widget* Desktop::FindWidget(const std::string& path, const std::string& defaultForm) const {
  // "Main.card.img" looks in form "Main" for "card.img"; a name with no dot looks in defaultForm.
  auto dot = path.find('.');
  Form* form = FindForm(dot == std::string::npos ? defaultForm : path.substr(0, dot));
  if (!form) return nullptr;
  return form->FindByFullName(dot == std::string::npos ? path : path.substr(dot + 1));
}

bool Desktop::AnyDirty() const {
  return std::any_of(forms_.begin(), forms_.end(), [](Form* f) { return f->Dirty() || f->WindowDirty(); });
}

void Desktop::Activate(Form* form) {
  // on_activate runs only when the active form changes to a non-null one.
  if (form == active_) return;
  active_ = form;
  if (form && form->on_activate) form->on_activate();
}

Size Desktop::MeasureText(const std::string& utf8Text, double points, bool bold, int wrapWidth) const {
  // A set measurer always wins over the estimate.
  if (measurer_) return measurer_(utf8Text, points, bold, wrapWidth);
  return EstimateTextSize(utf8Text, points, bold, wrapWidth);
}

void Desktop::RecordMessageBox(std::string title, std::string text) {
  messageBoxes_.push_back({std::move(title), std::move(text)});
}

void RecordingMessageBoxes::Show(const std::string& title, const std::string& text) {
  // Recorded first, then shown.
  desktop_.RecordMessageBox(title, text);
  shower_.Show(title, text);
}

// ---- Mouse --------------------------------------------------------------------

namespace {

// What a press does to the widget itself before its handlers run: focus, the
// list's selection.
void PressEffects(Widget& w, int y) {
  // Images and labels have no window of their own: the press lands on the
  // canvas holding them, which takes the focus (so the canvas's key handler
  // sees the keys after a click on a card).
  Widget* focus = &w;
  while (focus && !focus->CanFocus()) focus = focus->Container();
  // Focus goes to the nearest focusable ancestor. For example, a click on an image focuses the
  // canvas holding it.
  if (focus) focus->SetFocus();
  if (w.Kind() == WidgetKind::ListBox) {
    auto& list = static_cast<ListBox&>(w);
    // y is relative to the list; a press below the last item (negative ItemAt) keeps the
    // selection.
    int item = list.ItemAt(y);
    if (item >= 0) list.SetListIndex(item);
  }
}

void FireDown(Widget& w, int button, int shift, int x, int y) {
  if (w.on_mouse_down) w.on_mouse_down(button, shift, x, y);
}
void FireUp(Widget& w, int button, int shift, int x, int y) {
  if (w.on_mouse_up) w.on_mouse_up(button, shift, x, y);
}

}  // namespace

Widget* Desktop::Target(Form& form, int x, int y) const {
  return HitTest(form, x, y);
}

void Desktop::MouseDown(Form& form, int x, int y, int button, int shift, bool doubleClick) {
  Activate(&form);
  Widget* target = Target(form, x, y);
  // A press off every widget captures the form itself (capturedOnForm_), so its moves and release
  // go to the form.
  captured_ = target;
  capturedForm_ = &form;
  capturedOnForm_ = target == nullptr;
  dblPress_ = doubleClick;
  if (!target) {
    if (doubleClick) {
      if (form.on_dbl_click) form.on_dbl_click();
    } else if (form.on_mouse_down) {
      form.on_mouse_down(button, shift, x, y);
    }
    return;
  }
  Rect b = target->FormBounds();
  // Focus and list selection change before the handlers, so they already see the new state.
  PressEffects(*target, y - b.y);
  // The second press of a double click raises DblClick in place of MouseDown.
  if (doubleClick) {
    if (target->on_dbl_click) target->on_dbl_click();
  } else {
    FireDown(*target, button, shift, x - b.x, y - b.y);
  }
}

void Desktop::ReleaseCapture() {
  captured_ = nullptr;
  capturedForm_ = nullptr;
  capturedOnForm_ = false;
  dblPress_ = false;
}

void Desktop::MouseUp(Form& form, int x, int y, int button, int shift) {
  bool captured = capturedForm_ == &form;
  Widget* target = captured ? captured_ : Target(form, x, y);
  bool onForm = captured ? capturedOnForm_ : target == nullptr;
  // No click follows the second press of a double click, nor a release whose press was not
  // captured on this form.
  bool suppressClick = dblPress_ || !captured;
  // The capture is cleared before any handler runs, so handlers raising new mouse events start
  // fresh.
  captured_ = nullptr;
  capturedForm_ = nullptr;
  capturedOnForm_ = false;
  dblPress_ = false;
  if (onForm) {
    if (form.on_mouse_up) form.on_mouse_up(button, shift, x, y);
    // A form click needs the release still off all widgets.
    if (!suppressClick && Target(form, x, y) == nullptr && form.on_click) form.on_click();
    return;
  }
  if (!target) return;
  Rect b = target->FormBounds();
  FireUp(*target, button, shift, x - b.x, y - b.y);
  // Click only when released over the widget that was pressed.
  if (!suppressClick && Target(form, x, y) == target) {
    // A web view's page is opened before its click handler runs.
    if (target->Kind() == WidgetKind::WebView && on_open_page) on_open_page(static_cast<WebView&>(*target));
    if (target->on_click) target->on_click();
  }
}

void Desktop::MouseMove(Form& form, int x, int y, int buttons, int shift) {
  bool captured = capturedForm_ == &form;
  Widget* target = captured ? captured_ : Target(form, x, y);
  // Hover is updated only with no capture on this form; during a press, moves go to the captured
  // widget in its own coordinates, even outside it.
  if (!captured) hovered_ = target;
  if (captured ? capturedOnForm_ : target == nullptr) {
    if (form.on_mouse_move) form.on_mouse_move(buttons, shift, x, y);
    return;
  }
  if (!target) return;
  Rect b = target->FormBounds();
  if (target->on_mouse_move) target->on_mouse_move(buttons, shift, x - b.x, y - b.y);
}

void Desktop::ClickWidget(Widget& w) {
  // A pointerless click at the widget's centre, with the same order as a real one: press effects,
  // down, up, then click. Capture is left untouched.
  int x = w.Width() / 2, y = w.Height() / 2;
  Activate(&w.GetForm());
  PressEffects(w, y);
  FireDown(w, button::kLeft, 0, x, y);
  FireUp(w, button::kLeft, 0, x, y);
  if (w.Kind() == WidgetKind::WebView && on_open_page) on_open_page(static_cast<WebView&>(w));
  if (w.on_click) w.on_click();
}

void Desktop::DoubleClickWidget(Widget& w) {
  int x = w.Width() / 2, y = w.Height() / 2;
  // Gives down, up, click, DblClick, up, as a real double click does.
  ClickWidget(w);
  if (w.on_dbl_click) w.on_dbl_click();
  FireUp(w, button::kLeft, 0, x, y);
}

void Desktop::MouseWidget(Widget& w, const std::string& action, int button, int shift, std::optional<int> x,
                          std::optional<int> y) {
  // A missing x or y means the centre. "up" raises no click, "move" sets the hover, and any other
  // action does nothing.
  int px = x.value_or(w.Width() / 2), py = y.value_or(w.Height() / 2);
  if (action == "down") {
    Activate(&w.GetForm());
    PressEffects(w, py);
    FireDown(w, button, shift, px, py);
  } else if (action == "up") {
    FireUp(w, button, shift, px, py);
  } else if (action == "move") {
    hovered_ = &w;
    if (w.on_mouse_move) w.on_mouse_move(button, shift, px, py);
  }
}

// ---- Keyboard --------------------------------------------------------------------

namespace {

// One character through the key press handlers; returns it, or 0 when a
// handler swallowed it.
int KeyPress(Form& form, Widget* focused, int ch) {
  // Under KeyPreview the form sees the character first, and zeroing it stops it there. The form is
  // not asked again when no widget has focus.
  if (form.KeyPreview() && form.on_key_press) {
    form.on_key_press(ch);
    if (ch == 0) return 0;
  }
  if (focused) {
    if (focused->on_key_press) focused->on_key_press(ch);
  } else if (!form.KeyPreview() && form.on_key_press) {
    form.on_key_press(ch);
  }
  // Returns the character as the handlers left it, so a handler may also replace it.
  return ch;
}

}  // namespace

void Desktop::KeyDown(Form& form, int keyCode, int shift) {
  if (form.KeyPreview() && form.on_key_down) {
    form.on_key_down(keyCode, shift);
    // Under KeyPreview the form sees the key first; a handler that zeroes the code ends the key
    // there.
    if (keyCode == 0) return;
  }
  Widget* focused = form.Focused();
  if (focused) {
    if (focused->on_key_down) focused->on_key_down(keyCode, shift);
    if (keyCode == 0) return;
  } else if (!form.KeyPreview() && form.on_key_down) {
    form.on_key_down(keyCode, shift);
    if (keyCode == 0) return;
  }
  // The handlers may have moved the focus.
  focused = form.Focused();
  auto* box = focused && focused->Kind() == WidgetKind::TextBox ? static_cast<TextBox*>(focused) : nullptr;
  // Return, Backspace and Escape also go through KeyPress, and only an unswallowed character
  // edits. Backspace deletes in a text box, and Return adds CRLF only in a multiline one.
  if (keyCode == key::kReturn || keyCode == key::kBack || keyCode == key::kEscape) {
    int ch = KeyPress(form, focused, keyCode);
    focused = form.Focused();
    box = focused && focused->Kind() == WidgetKind::TextBox ? static_cast<TextBox*>(focused) : nullptr;
    if (!box || ch == 0) return;
    if (ch == key::kBack) box->EditKey(key::kBack);
    if (ch == key::kReturn && box->MultiLine()) box->TypeText("\r\n");
    return;
  }
  if (box && keyCode != key::kBack) box->EditKey(keyCode);
  // Arrow keys scroll and move the selection of a focused list.
  if (focused && focused->Kind() == WidgetKind::ListBox) {
    auto* list = static_cast<ListBox*>(focused);
    int next = list->ListIndex();
    // Up and Down stay within the list, and click fires only on a change. From index 0, Up keeps 0
    // with no click. With no selection (-1), either key selects item 0. An empty list gives -1 and
    // is left alone.
    if (keyCode == key::kUp) next = std::max(0, next - 1);
    if (keyCode == key::kDown) next = std::min(list->ListCount() - 1, next + 1);
    if (next != list->ListIndex() && next >= 0) {
      list->SetListIndex(next);
      if (list->on_click) list->on_click();
    }
  }
}

void Desktop::KeyUp(Form& form, int keyCode, int shift) {
  // The same routing as KeyDown, without character handling.
  if (form.KeyPreview() && form.on_key_up) {
    form.on_key_up(keyCode, shift);
    if (keyCode == 0) return;
  }
  if (Widget* focused = form.Focused()) {
    if (focused->on_key_up) focused->on_key_up(keyCode, shift);
  } else if (!form.KeyPreview() && form.on_key_up) {
    form.on_key_up(keyCode, shift);
  }
}

void Desktop::TextInput(Form& form, const std::string& utf8Text) {
  for (uint32_t cp : utf8::Decode(utf8Text)) {
    // Control characters arrive through KeyDown.
    if (cp < 32 || cp == 127) continue;
    int ch = KeyPress(form, form.Focused(), static_cast<int>(cp));
    if (ch <= 0) continue;
    Widget* focused = form.Focused();
    // Focus is read again after the handlers, and the character they left is typed into a focused
    // text box.
    if (focused && focused->Kind() == WidgetKind::TextBox) {
      std::string one;
      utf8::Append(one, static_cast<uint32_t>(ch));
      static_cast<TextBox*>(focused)->TypeText(one);
    }
  }
}

}  // namespace platform::ui
