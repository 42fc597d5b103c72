// The base of every widget of the retained model. A widget is plain state the
// subsystems set and the tests read; the backend draws it and turns input
// into calls of its on_... handlers.
//
// Setters return at once when the value does not change; otherwise they store
// it and mark the widget dirty and its rectangle damaged on its form (with
// the rectangle it left, on a move, a resize or when hidden), so the backend
// redraws only what changed.
//
// Coordinates are pixels relative to the widget's container: the form's
// client area, or a Canvas widget (the table's Pic1) whose children move
// with it.
#pragma once

#include <functional>
#include <string>

#include "platform/ui/types.h"

namespace platform::ui {

class Form;
class Canvas;

enum class WidgetKind { Image, Label, ListBox, TextBox, WebView, Canvas, AniGif };

// "Image", "Label", "ListBox", "TextBox", "WebView", "Canvas", "AniGIF"
const char* KindName(WidgetKind kind);

class Widget {
 public:
  virtual ~Widget() = default;
  Widget(const Widget&) = delete;
  Widget& operator=(const Widget&) = delete;

  WidgetKind Kind() const { return kind_; }
  const std::string& Name() const { return name_; }
  // Index within its control array (Tou(0..3)), or -1 for a single widget.
  int Index() const { return index_; }
  // "Tou(2)" for an array element, "Chat" for a single widget.
  std::string FullName() const;

  Form& GetForm() const { return *form_; }
  // The Canvas this widget lives in, or nullptr for the form itself.
  Canvas* Container() const { return container_; }

  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetLeft(int v);
  void SetTop(int v);
  void SetWidth(int v);
  void SetHeight(int v);
  void Move(int left, int top);
  void Move(int left, int top, int width, int height);
  Rect Bounds() const { return {left_, top_, width_, height_}; }
  // Bounds in the form's client pixels (container offsets added).
  Rect FormBounds() const;

  bool Visible() const { return visible_; }
  void SetVisible(bool v);
  // Visible and every container up to the form visible.
  bool ReallyVisible() const;
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool v);
  // An overlay that only shows something (an animation over the cards): the
  // pointer and its clicks reach whatever lies below it. Not drawn, so not
  // dirty.
  bool PassesMouse() const { return passesMouse_; }
  void SetPassesMouse(bool v) { passesMouse_ = v; }

  const std::string& Tag() const { return tag_; }
  void SetTag(std::string v) { tag_ = std::move(v); }  // never drawn, so not dirty
  const std::string& ToolTipText() const { return toolTip_; }
  void SetToolTipText(std::string v);
  MousePointer GetMousePointer() const { return pointer_; }
  void SetMousePointer(MousePointer p) { pointer_ = p; }

  // Brings the widget to the front (0) or sends it to the back (1) among its
  // container's widgets. As on the original desktop, labels and images are
  // always drawn below the windowed widgets (lists, text boxes, web views,
  // canvases) of the same container; ZOrder orders within each layer.
  void ZOrder(int position = 0);
  // Position in the container's drawing order, 0 = drawn first (backmost).
  int Z() const;
  // Windowed widgets (lists, text boxes, web views, canvases) are drawn above
  // the lightweight ones (images, labels).
  bool Windowed() const { return kind_ != WidgetKind::Image && kind_ != WidgetKind::Label; }

  // Keyboard focus (text boxes, lists, canvases).
  virtual bool CanFocus() const { return false; }
  bool HasFocus() const;
  void SetFocus();

  bool Dirty() const { return dirty_; }
  void ClearDirty() { dirty_ = false; }
  // Marks the widget for redrawing and, when it is shown, its rectangle
  // damaged on the form.
  void Invalidate();

  // Handlers, assigned by the subsystems. Mouse coordinates are pixels
  // relative to the widget's own top-left corner. A key handler may set the
  // key (or character) to 0 to swallow it.
  std::function<void(int button, int shift, int x, int y)> on_mouse_down;
  std::function<void(int button, int shift, int x, int y)> on_mouse_up;
  std::function<void(int button, int shift, int x, int y)> on_mouse_move;
  std::function<void()> on_click;
  std::function<void()> on_dbl_click;
  std::function<void(int& keyCode, int shift)> on_key_down;
  std::function<void(int& keyCode, int shift)> on_key_up;
  // One character typed (a Unicode code point; 13 for Enter, 8 for Backspace).
  std::function<void(int& ch)> on_key_press;
  std::function<void()> on_got_focus;
  std::function<void()> on_lost_focus;

 protected:
  Widget(WidgetKind kind, Form& form, std::string name, int index, Canvas* container);
  // Copies the designed properties of another widget of the same kind (for
  // new control-array elements); handlers are not copied.
  virtual void CopyPropertiesFrom(const Widget& other);
  // After Visible changed.
  virtual void VisibilityChanged() {}
  // Damages the rectangle the widget shows on its form (clipped to its
  // containers), when it and its containers are visible.
  void DamageShown();

  template <typename T>
  void Set(T& field, T value) {
    if (field == value) return;
    field = std::move(value);
    Invalidate();
  }

 private:
  friend class Form;
  void SetGeometry(int left, int top, int width, int height);
  WidgetKind kind_;
  Form* form_;
  std::string name_;
  int index_;
  Canvas* container_;
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  bool visible_ = true;
  bool passesMouse_ = false;
  bool enabled_ = true;
  std::string tag_;
  std::string toolTip_;
  MousePointer pointer_ = MousePointer::Default;
  bool dirty_ = true;
};

}  // namespace platform::ui
