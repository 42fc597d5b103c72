// A top-level window of the table client (MainForm, Score, Hero, frmExit …):
// its window properties and the widgets it owns. Forms are created by the
// subsystems (usually as members of the client) and registered with the
// Desktop so the backend shows them and the automation endpoint finds them
// by name.
//
// Window position and size are screen pixels; callers working in twips
// convert with TwipsToPixels.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/widgets.h"

namespace platform::ui {

class Desktop;

class Form {
 public:
  explicit Form(std::string name);
  ~Form();
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  const std::string& Name() const { return name_; }
  Desktop* GetDesktop() const { return desktop_; }

  // ---- Widgets -----------------------------------------------------------
  // Creates a widget; index -1 for a single widget, 0 for the designed
  // element of a control array. Created widgets start visible and in front.
  template <typename T>
  T* Create(std::string name, int index = -1, Canvas* container = nullptr) {
    auto w = std::make_unique<T>(*this, std::move(name), index, container);
    T* raw = w.get();
    Adopt(std::move(w));
    return raw;
  }
  // Loads element `index` of a control array as a copy of its element 0's
  // designed properties (hidden, in front, same container, no handlers).
  // Returns the existing element when it is already loaded, nullptr when
  // element 0 does not exist or is of another kind.
  template <typename T>
  T* LoadElement(const std::string& name, int index) {
    return dynamic_cast<T*>(LoadElementOf(name, index));
  }
  Widget* LoadElementOf(const std::string& name, int index);

  // Finds a widget by name and index (-1 for single widgets).
  Widget* Find(const std::string& name, int index = -1) const;
  template <typename T>
  T* Find(const std::string& name, int index = -1) const {
    return dynamic_cast<T*>(Find(name, index));
  }
  // Finds "AnNiu(2)" or "Chat".
  Widget* FindByFullName(const std::string& fullName) const;
  // Every widget, in creation order.
  std::vector<Widget*> AllWidgets() const;
  // The form's own widgets in drawing order (backmost first); children of
  // canvases are in their canvas's Children().
  const std::vector<Widget*>& Children() const { return children_; }
  const std::vector<Widget*>& ChildrenOf(const Canvas* container) const;

  // ---- Window properties ---------------------------------------------------
  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string v);
  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void Move(int left, int top);
  void Move(int left, int top, int width, int height);
  void SetWidth(int v) { Move(left_, top_, v, height_); }
  void SetHeight(int v) { Move(left_, top_, width_, v); }

  bool Loaded() const { return loaded_; }
  bool Visible() const { return visible_; }
  WindowState GetWindowState() const { return state_; }
  bool Minimized() const { return state_ == WindowState::Minimized; }
  void SetWindowState(WindowState s);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool v);
  bool Topmost() const { return topmost_; }
  void SetTopmost(bool v);
  // Constant window opacity, 255 = opaque (a layered window below that).
  int Opacity() const { return opacity_; }
  void SetOpacity(int alpha);
  bool Borderless() const { return borderless_; }
  void SetBorderless(bool v);
  // Key preview: the form's key handlers see every key before the focused
  // widget.
  bool KeyPreview() const { return keyPreview_; }
  void SetKeyPreview(bool v) { keyPreview_ = v; }
  Form* Owner() const { return owner_; }
  Color BackColor() const { return backColor_; }
  void SetBackColor(Color c);
  // The window's background picture, drawn at the origin.
  const PicturePtr& GetPicture() const { return picture_; }
  void SetPicture(PicturePtr picture);
  int PictureId() const { return picture_ ? picture_->resourceId : -1; }
  // Pictures painted onto the window (the frame of the table window).
  void PaintPicture(PicturePtr picture, int x, int y, int width = -1, int height = -1, int srcX = 0,
                    int srcY = 0, int srcWidth = -1, int srcHeight = -1);
  void Cls();
  const std::vector<Painting>& Paintings() const { return paintings_; }
  MousePointer GetMousePointer() const { return pointer_; }
  void SetMousePointer(MousePointer p) { pointer_ = p; }

  // Load fires on_load once until the next Unload. Show loads the form if
  // needed, makes it visible (modeless) and active; `owner` keeps it above
  // that form. Hide keeps it loaded. Unload hides it, fires on_unload and
  // clears focus; the widgets stay, so references to them remain valid.
  void Load();
  void Show(Form* owner = nullptr);
  void Hide();
  void Unload();
  // Asks the backend to raise the window to the top of the window order.
  void BringToFront();
  // Starts moving the window with the mouse (the press on a borderless
  // window's drag area); the backend follows the mouse until release.
  void BeginMoveDrag();
  bool MoveDragRequested() const { return moveDrag_; }
  void ClearMoveDrag() { moveDrag_ = false; }

  // ---- Focus ---------------------------------------------------------------
  Widget* Focused() const { return focused_; }
  // Moves the focus (fires lost/got focus); nullptr clears it. Widgets that
  // cannot take focus are ignored.
  void SetFocus(Widget* w);

  // ---- Dirty tracking ------------------------------------------------------
  // Something of this form changed since the backend last drew it.
  bool Dirty() const { return dirty_; }
  // The whole window needs drawing (shown, resized, restored, its background
  // changed).
  void MarkDirty();
  // Part of the window needs drawing: a rectangle of client pixels a widget
  // covers or uncovered. Rectangles that overlap or nearly so are merged, and
  // past a handful they become their bounding box.
  void Damage(const Rect& r);
  // Nothing of the widgets changed, but what the backend draws over them
  // (the tooltip) did; the backend works out where.
  void RequestRepaint() { dirty_ = true; }
  // Whether the whole window is to be drawn, else the damaged rectangles.
  bool FullyDirty() const { return fullDamage_; }
  const std::vector<Rect>& DamagedRects() const { return damage_; }
  // Called by the backend after drawing: clears the form's and every
  // widget's dirty flag and the damaged area.
  void ClearDirty();
  // Window properties (position, state, opacity, topmost, caption) changed
  // since the backend last applied them.
  bool WindowDirty() const { return windowDirty_; }
  void ClearWindowDirty() { windowDirty_ = false; }
  // Bumped by BringToFront; the backend raises the window when it changes.
  int RaiseSerial() const { return raiseSerial_; }

  // ---- Handlers --------------------------------------------------------------
  std::function<void()> on_load;
  std::function<void()> on_unload;
  std::function<void()> on_activate;
  // After the window state or size changed (minimised, restored).
  std::function<void()> on_resize;
  // The window manager's close button; without a handler the form hides.
  std::function<void()> on_close_request;
  std::function<void(int button, int shift, int x, int y)> on_mouse_down;
  std::function<void(int button, int shift, int x, int y)> on_mouse_up;
  std::function<void(int button, int shift, int x, int y)> on_mouse_move;
  std::function<void()> on_click;
  std::function<void()> on_dbl_click;
  std::function<void(int& keyCode, int shift)> on_key_down;
  std::function<void(int& keyCode, int shift)> on_key_up;
  std::function<void(int& ch)> on_key_press;

 private:
  friend class Widget;
  friend class Desktop;
  void Adopt(std::unique_ptr<Widget> w);
  std::vector<Widget*>& ChildListOf(Canvas* container);
  void WindowChanged();

  std::string name_;
  Desktop* desktop_ = nullptr;
  std::vector<std::unique_ptr<Widget>> widgets_;
  // Widgets by name and index (the first one made under each), so a form of
  // some hundreds of widgets is laid out without a scan per lookup.
  std::map<std::string, std::map<int, Widget*>, std::less<>> byName_;
  std::vector<Widget*> children_;
  std::string caption_;
  int left_ = 0, top_ = 0, width_ = 320, height_ = 240;
  bool loaded_ = false;
  bool visible_ = false;
  WindowState state_ = WindowState::Normal;
  bool enabled_ = true;
  bool topmost_ = false;
  int opacity_ = 255;
  bool borderless_ = false;
  bool keyPreview_ = false;
  Form* owner_ = nullptr;
  Color backColor_ = kButtonFace;
  PicturePtr picture_;
  std::vector<Painting> paintings_;
  MousePointer pointer_ = MousePointer::Default;
  bool moveDrag_ = false;
  Widget* focused_ = nullptr;
  bool dirty_ = true;
  bool fullDamage_ = true;
  std::vector<Rect> damage_;
  bool windowDirty_ = true;
  int raiseSerial_ = 0;
};

// The widget that receives a mouse event at (x, y) in the form's client
// pixels: the frontmost visible widget under the point, descending into
// canvases. A hit on a disabled widget (or one inside a disabled canvas)
// goes to its nearest enabled container, as disabled windows pass the mouse
// to their parent. nullptr means the form itself.
Widget* HitTest(const Form& form, int x, int y);

}  // namespace platform::ui
