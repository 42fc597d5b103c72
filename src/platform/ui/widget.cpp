/*
 * Implements the state every widget shares: geometry, visibility, enabled state, tooltip, focus
 * and stacking order, with positions relative to the containing canvas. Changes of geometry and
 * visibility damage the form: the area a widget covered is damaged before it moves or hides, and
 * Invalidate marks it dirty and damages where it now is. Stacking order lives in the form's child
 * list for the container, which ZOrder keeps split into lightweight widgets followed by windowed
 * ones.
 */
#include "platform/ui/widget.h"

#include <algorithm>
#include <iterator>

#include "platform/ui/form.h"

namespace platform::ui {

// The final return covers values outside the listed kinds.
const char* KindName(WidgetKind kind) {
  switch (kind) {
    case WidgetKind::Image:
      return "Image";
    case WidgetKind::Label:
      return "Label";
    case WidgetKind::ListBox:
      return "ListBox";
    case WidgetKind::TextBox:
      return "TextBox";
    case WidgetKind::WebView:
      return "WebView";
    case WidgetKind::Canvas:
      return "Canvas";
    case WidgetKind::AniGif:
      return "AniGIF";
  }
  return "?";
}

Widget::Widget(WidgetKind kind, Form& form, std::string name, int index, Canvas* container)
    : kind_(kind), form_(&form), name_(std::move(name)), index_(index), container_(container) {}

std::string Widget::FullName() const {
  // A negative index leaves the plain name; index 2 on "Text1" gives "Text1(2)".
  if (index_ < 0) return name_;
  return name_ + "(" + std::to_string(index_) + ")";
}

void Widget::SetLeft(int v) {
  SetGeometry(v, top_, width_, height_);
}
void Widget::SetTop(int v) {
  SetGeometry(left_, v, width_, height_);
}
void Widget::SetWidth(int v) {
  SetGeometry(left_, top_, v, height_);
}
void Widget::SetHeight(int v) {
  SetGeometry(left_, top_, width_, v);
}
void Widget::Move(int left, int top) {
  SetGeometry(left, top, width_, height_);
}
void Widget::Move(int left, int top, int width, int height) {
  SetGeometry(left, top, width, height);
}

void Widget::SetGeometry(int left, int top, int width, int height) {
  // Sizes are clamped before the compare, so setting -5 on a zero-width widget changes nothing and
  // damages nothing.
  width = std::max(0, width);
  height = std::max(0, height);
  if (left == left_ && top == top_ && width == width_ && height == height_) return;
  // What the widget covered shows what lies below it again.
  DamageShown();
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  // Invalidate damages the new bounds, so both the old and the new area repaint.
  Invalidate();
}

void Widget::DamageShown() {
  // A widget that is hidden, or sits under a hidden container, covers nothing.
  if (!ReallyVisible()) return;
  // Clipped to every container: a canvas clips its children.
  Rect r = Bounds();
  for (const Widget* c = container_; c; c = c->Container()) {
    // Bounds are in the container's coordinates: clip to 0 up to its size, then shift into the
    // next level out. A widget at x=-10, width 30, in a canvas at x=100, width 50, becomes x=100,
    // width 20.
    int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
    int x1 = std::min(r.x + r.w, c->Width()), y1 = std::min(r.y + r.h, c->Height());
    // Clipped away entirely by some container, so nothing of it shows and nothing is damaged.
    if (x1 <= x0 || y1 <= y0) return;
    r = {x0 + c->Left(), y0 + c->Top(), x1 - x0, y1 - y0};
  }
  form_->Damage(r);
}

Rect Widget::FormBounds() const {
  Rect r = Bounds();
  // Unlike DamageShown, the offsets are summed without clipping.
  for (const Widget* c = container_; c; c = c->Container()) {
    r.x += c->Left();
    r.y += c->Top();
  }
  return r;
}

void Widget::SetVisible(bool v) {
  if (visible_ == v) return;
  // Hidden: what it covered is uncovered; shown: what it covers now.
  if (!v) DamageShown();
  visible_ = v;
  // DamageShown checks ReallyVisible after visible_ changed, so this damages only when the widget
  // is now shown.
  Invalidate();
  // A hidden widget cannot keep the keyboard.
  if (!v && HasFocus()) form_->SetFocus(nullptr);
  VisibilityChanged();
}

bool Widget::ReallyVisible() const {
  // Walks up the containers; any hidden one hides the widget.
  for (const Widget* w = this; w; w = w->Container())
    if (!w->Visible()) return false;
  return true;
}

void Widget::SetEnabled(bool v) {
  if (enabled_ == v) return;
  enabled_ = v;
  Invalidate();
  // A disabled widget gives up the keyboard as a hidden one does.
  if (!v && HasFocus()) form_->SetFocus(nullptr);
}

void Widget::SetToolTipText(std::string v) {
  Set(toolTip_, std::move(v));
}

void Widget::ZOrder(int position) {
  auto& list = form_->ChildListOf(container_);
  // From the back: a widget just made (the most frequent caller) is last.
  auto rit = std::find(list.rbegin(), list.rend(), this);
  if (rit == list.rend()) return;
  // std::next(rit).base() is the forward iterator to the element rit points at.
  list.erase(std::next(rit).base());
  // Keep the two layers apart: lightweight widgets first, windowed after.
  // Every change of the list goes through here, so it stays split in two.
  auto layerEnd = std::partition_point(list.begin(), list.end(), [](Widget* w) { return !w->Windowed(); });
  if (Windowed()) {
    // Position 0 puts the widget last in its own layer, any other value first. With [L1, L2, W1],
    // lightweight L1 at position 0 becomes [L2, L1, W1].
    list.insert(position == 0 ? list.end() : layerEnd, this);
  } else {
    list.insert(position == 0 ? layerEnd : list.begin(), this);
  }
  Invalidate();
}

int Widget::Z() const {
  const auto& list = form_->ChildrenOf(container_);
  auto it = std::find(list.begin(), list.end(), this);
  // -1 when the widget is not in its container's list.
  return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

bool Widget::HasFocus() const {
  return form_->Focused() == this;
}
void Widget::SetFocus() {
  form_->SetFocus(this);
}

void Widget::Invalidate() {
  dirty_ = true;
  DamageShown();
}

void Widget::CopyPropertiesFrom(const Widget& other) {
  // The old area is damaged before the geometry is copied, and Invalidate then damages the new
  // one; visibility, name, index and container are not copied.
  DamageShown();
  left_ = other.left_;
  top_ = other.top_;
  width_ = other.width_;
  height_ = other.height_;
  enabled_ = other.enabled_;
  tag_ = other.tag_;
  toolTip_ = other.toolTip_;
  pointer_ = other.pointer_;
  Invalidate();
}

}  // namespace platform::ui
