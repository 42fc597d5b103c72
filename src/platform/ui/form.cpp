/*
 * Implements the form: it owns its widgets, indexes them by name and index, keeps each container's
 * children in drawing order, and tracks what the backend must redo. Each setter returns early when
 * nothing changes. Otherwise it either flags the window with WindowChanged or marks client pixels
 * through MarkDirty or Damage; the backend clears these flags after drawing. Show loads the form
 * first and activates it on its desktop, and Unload reverses Load. HitTest walks the same child
 * lists to choose the widget that gets the mouse.
 */
#include "platform/ui/form.h"

#include <algorithm>

#include "platform/ui/ani_gif.h"
#include "platform/ui/desktop.h"

namespace platform::ui {

Painting MakePaintingForForm(PicturePtr picture, int x, int y, int width, int height, int srcX, int srcY,
                             int srcWidth, int srcHeight);

Form::Form(std::string name) : name_(std::move(name)) {}

// Takes the form out of its desktop's registry so lookups cannot reach a destroyed form; a form
// without a desktop skips this.
Form::~Form() {
  if (desktop_) desktop_->Unregister(*this);
}

void Form::Adopt(std::unique_ptr<Widget> w) {
  Widget* raw = w.get();
  // emplace does not overwrite, so with a duplicate name and index the first widget stays the one
  // Find returns.
  byName_[raw->Name()].emplace(raw->Index(), raw);
  widgets_.push_back(std::move(w));
  auto& list = ChildListOf(raw->Container());
  list.push_back(raw);
  // New widgets start in front of their layer.
  raw->ZOrder(0);
}

// A null container means the form's own top-level list.
std::vector<Widget*>& Form::ChildListOf(Canvas* container) {
  return container ? container->children_ : children_;
}

const std::vector<Widget*>& Form::ChildrenOf(const Canvas* container) const {
  return container ? container->children_ : children_;
}

// Negative indexes are refused, so a single widget (-1) is never loaded this way. For example,
// LoadElementOf("AnNiu", 2) with an Image AnNiu(0) creates an Image AnNiu(2) in AnNiu(0)'s canvas.
Widget* Form::LoadElementOf(const std::string& name, int index) {
  if (index < 0) return nullptr;
  if (Widget* existing = Find(name, index)) return existing;
  Widget* first = Find(name, 0);
  if (!first) return nullptr;
  Widget* w = nullptr;
  Canvas* c = first->Container();
  switch (first->Kind()) {
    case WidgetKind::Image:
      w = Create<Image>(name, index, c);
      break;
    case WidgetKind::Label:
      w = Create<Label>(name, index, c);
      break;
    case WidgetKind::ListBox:
      w = Create<ListBox>(name, index, c);
      break;
    case WidgetKind::TextBox:
      w = Create<TextBox>(name, index, c);
      break;
    case WidgetKind::WebView:
      w = Create<WebView>(name, index, c);
      break;
    case WidgetKind::Canvas:
      w = Create<Canvas>(name, index, c);
      break;
    case WidgetKind::AniGif:
      w = Create<AniGif>(name, index, c);
      break;
  }
  // The copy runs after creation, and visibility is reset afterwards so element 0's visibility is
  // not carried over.
  w->CopyPropertiesFrom(*first);
  // A loaded element starts hidden until the code shows it.
  w->visible_ = false;
  return w;
}

Widget* Form::Find(const std::string& name, int index) const {
  auto named = byName_.find(name);
  if (named == byName_.end()) return nullptr;
  auto it = named->second.find(index);
  return it == named->second.end() ? nullptr : it->second;
}

// Tracing "AnNiu(2)": open is 5 and size is 8, so digits is substr(6, 1), which gives "2".
// "AnNiu()" fails the length check (7 > 6) and returns nullptr. At most six digits keeps stoi
// within int.
Widget* Form::FindByFullName(const std::string& fullName) const {
  auto open = fullName.find('(');
  if (open == std::string::npos) return Find(fullName, -1);
  if (fullName.back() != ')' || open + 2 > fullName.size() - 1) return nullptr;
  std::string digits = fullName.substr(open + 1, fullName.size() - open - 2);
  if (digits.empty() || digits.size() > 6 || !std::all_of(digits.begin(), digits.end(), ::isdigit))
    return nullptr;
  return Find(fullName.substr(0, open), std::stoi(digits));
}

std::vector<Widget*> Form::AllWidgets() const {
  std::vector<Widget*> out;
  out.reserve(widgets_.size());
  for (const auto& w : widgets_) out.push_back(w.get());
  return out;
}

void Form::WindowChanged() {
  // The backend redraws the window when applying a change that touches its
  // pixels (a new size, shown, restored); a new caption or position does not.
  windowDirty_ = true;
}

void Form::SetCaption(std::string v) {
  if (v == caption_) return;
  caption_ = std::move(v);
  WindowChanged();
}

void Form::Move(int left, int top) {
  Move(left, top, width_, height_);
}

// Negative sizes become 0 before the comparison, and on_resize runs only after a size change,
// never after a pure move. It runs after the new values are stored, so the handler sees them.
void Form::Move(int left, int top, int width, int height) {
  width = std::max(0, width);
  height = std::max(0, height);
  if (left == left_ && top == top_ && width == width_ && height == height_) return;
  bool resized = width != width_ || height != height_;
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  WindowChanged();
  if (resized && on_resize) on_resize();
}

// Every state change, such as minimising or restoring, runs on_resize.
void Form::SetWindowState(WindowState s) {
  if (s == state_) return;
  state_ = s;
  WindowChanged();
  if (on_resize) on_resize();
}

void Form::SetEnabled(bool v) {
  if (v == enabled_) return;
  enabled_ = v;
  WindowChanged();
}

void Form::SetTopmost(bool v) {
  if (v == topmost_) return;
  topmost_ = v;
  // Placing a window topmost also brings it to the top, so "topmost, then
  // not topmost" raises it even when both happen before the next redraw.
  if (v) ++raiseSerial_;
  WindowChanged();
}

void Form::SetOpacity(int alpha) {
  // For example, 300 is stored as 255 and -4 as 0.
  alpha = std::clamp(alpha, 0, 255);
  if (alpha == opacity_) return;
  opacity_ = alpha;
  WindowChanged();
}

void Form::SetBorderless(bool v) {
  if (v == borderless_) return;
  borderless_ = v;
  WindowChanged();
}

void Form::SetBackColor(Color c) {
  if (c == backColor_) return;
  backColor_ = c;
  MarkDirty();
}

void Form::SetPicture(PicturePtr picture) {
  if (picture == picture_) return;
  picture_ = std::move(picture);
  MarkDirty();
}

void Form::PaintPicture(PicturePtr picture, int x, int y, int width, int height, int srcX, int srcY,
                        int srcWidth, int srcHeight) {
  // Only the painting's destination rectangle is damaged, not the whole window.
  if (!picture || picture->Empty()) return;
  paintings_.push_back(
      MakePaintingForForm(std::move(picture), x, y, width, height, srcX, srcY, srcWidth, srcHeight));
  Damage(paintings_.back().dst);
}

void Form::Cls() {
  if (paintings_.empty()) return;
  // The area each removed painting covered is damaged so the backend redraws what lay beneath it.
  for (const Painting& p : paintings_) Damage(p.dst);
  paintings_.clear();
}

void Form::Load() {
  if (loaded_) return;
  loaded_ = true;
  if (on_load) on_load();
}

void Form::Show(Form* owner) {
  Load();
  if (owner) owner_ = owner;
  // This is read before visible_ is set. A second Show still reactivates the form and can set a
  // new owner, but does not run on_resize again. A null owner keeps the previous one.
  bool firstShow = !visible_;
  if (!visible_) {
    visible_ = true;
    WindowChanged();
  }
  if (desktop_) desktop_->Activate(this);
  // The window's resize handler also runs when it is first shown.
  if (firstShow && on_resize) on_resize();
}

void Form::Hide() {
  if (!visible_) return;
  visible_ = false;
  WindowChanged();
  // The desktop's active form is cleared only when this form holds it.
  if (desktop_ && desktop_->ActiveForm() == this) desktop_->Activate(nullptr);
}

void Form::Unload() {
  if (!loaded_) return;
  // on_unload runs while the form is still visible and focused. loaded_ is cleared last, so the
  // next Load runs on_load again.
  if (on_unload) on_unload();
  Hide();
  SetFocus(nullptr);
  owner_ = nullptr;
  loaded_ = false;
}

void Form::BringToFront() {
  ++raiseSerial_;
  WindowChanged();
}

void Form::BeginMoveDrag() {
  moveDrag_ = true;
}

void Form::SetFocus(Widget* w) {
  // Widgets of another form, widgets that cannot take focus and disabled widgets are ignored.
  if (w && (&w->GetForm() != this || !w->CanFocus() || !w->Enabled())) return;
  if (w == focused_) return;
  Widget* old = focused_;
  // focused_ changes before either handler runs, so both see the new focus.
  focused_ = w;
  if (old) {
    old->Invalidate();
    if (old->on_lost_focus) old->on_lost_focus();
  }
  if (w) {
    w->Invalidate();
    if (w->on_got_focus) w->on_got_focus();
  }
}

void Form::MarkDirty() {
  dirty_ = true;
  // While the whole window is due, separate rectangles are pointless, so Damage only sets dirty_.
  fullDamage_ = true;
  damage_.clear();
}

namespace {

Rect Union(const Rect& a, const Rect& b) {
  int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
  return {x0, y0, x1 - x0, y1 - y0};
}

// The product is taken in long long so a large rectangle cannot overflow int.
long long Area(const Rect& r) {
  return static_cast<long long>(r.w) * r.h;
}

// A frame walks the widgets once per rectangle: a few rectangles keep a
// scattered change (a play: the cards in the middle, a count, a clock)
// small without making every frame a long walk.
constexpr size_t kMaxDamageRects = 8;

}  // namespace

void Form::Damage(const Rect& r) {
  // Clipped to the client area: nothing outside it is ever drawn.
  int x0 = std::max(0, r.x), y0 = std::max(0, r.y);
  // For example, on a 320x240 form {-10,5,30,10} is clipped to {0,5,20,10}.
  int x1 = std::min(width_, r.x + r.w), y1 = std::min(height_, r.y + r.h);
  if (x1 <= x0 || y1 <= y0) return;
  dirty_ = true;
  if (fullDamage_) return;
  Rect add{x0, y0, x1 - x0, y1 - y0};
  // Merged with any rectangle whose union with it costs little more than
  // the two apart (overlapping, touching, or a few pixels between), again
  // until nothing merges.
  for (bool merged = true; merged;) {
    merged = false;
    for (auto it = damage_.begin(); it != damage_.end(); ++it) {
      Rect u = Union(*it, add);
      // For example, {0,0,10,10} and {12,0,10,10} have the union {0,0,22,10}. Its area of 220 is
      // at most 100+100+256, so the two merge.
      if (Area(u) <= Area(*it) + Area(add) + 256) {
        add = u;
        // The scan restarts after each erase because the iterator is invalid and the grown
        // rectangle may now merge with others.
        damage_.erase(it);
        merged = true;
        break;
      }
    }
  }
  damage_.push_back(add);
  // A ninth rectangle collapses the list into one bounding box.
  if (damage_.size() > kMaxDamageRects) {
    Rect all = damage_.front();
    for (const Rect& d : damage_) all = Union(all, d);
    damage_.assign(1, all);
  }
}

void Form::ClearDirty() {
  dirty_ = false;
  fullDamage_ = false;
  damage_.clear();
  for (auto& w : widgets_) w->ClearDirty();
}

namespace {

Widget* HitIn(const Form& form, const Canvas* container, int x, int y) {
  const auto& list = form.ChildrenOf(container);
  // The list is backmost first, so walking it in reverse lets the frontmost widget win. Widgets
  // that pass the mouse are skipped, so whatever lies beneath them is hit.
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    Widget* w = *it;
    if (!w->Visible() || w->PassesMouse() || !w->Bounds().Contains(x, y)) continue;
    if (w->Kind() == WidgetKind::Canvas) {
      // Coordinates become relative to the canvas. When no child is hit, the canvas itself is
      // returned.
      if (Widget* inner = HitIn(form, static_cast<const Canvas*>(w), x - w->Left(), y - w->Top()))
        return inner;
    }
    return w;
  }
  return nullptr;
}

}  // namespace

Widget* HitTest(const Form& form, int x, int y) {
  Widget* hit = HitIn(form, nullptr, x, y);
  Widget* target = hit;
  // Each disabled widget on the chain moves the target to its container. The target therefore ends
  // as the container of the outermost disabled one, or nullptr, meaning the form, when that one
  // sits directly on the form.
  for (Widget* w = hit; w; w = w->Container())
    if (!w->Enabled()) target = w->Container();
  return target;
}

}  // namespace platform::ui
