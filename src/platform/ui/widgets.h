// The widget kinds of the table's windows: pictures, text labels, lists,
// text boxes, web views and canvases (picture containers such as the table
// canvas Pic1 whose children move with it).
#pragma once

#include <string>
#include <vector>

#include "platform/ui/picture.h"
#include "platform/ui/widget.h"

namespace platform::ui {

// A picture painted onto a canvas or a form (PaintPicture): the destination
// rectangle in the surface's pixels, and the source rectangle within the
// picture (an empty source means the whole picture).
struct Painting {
  PicturePtr picture;
  Rect dst;
  Rect src;
  int frame = 0;
};

// An image widget: shows a picture at its own size, or stretched over the
// widget when Stretch is set. An empty picture draws nothing.
class Image : public Widget {
 public:
  Image(Form& form, std::string name, int index, Canvas* container);

  const PicturePtr& GetPicture() const { return picture_; }
  // Without Stretch, the widget takes the picture's size.
  void SetPicture(PicturePtr picture);
  // The resource id of the picture shown, or -1.
  int PictureId() const { return picture_ ? picture_->resourceId : -1; }
  bool Stretch() const { return stretch_; }
  void SetStretch(bool v);
  // The frame shown of a picture with several frames.
  int Frame() const { return frame_; }
  void SetFrame(int frame);

 protected:
  void CopyPropertiesFrom(const Widget& other) override;

 private:
  PicturePtr picture_;
  bool stretch_ = false;
  int frame_ = 0;
};

// A text label.
class Label : public Widget {
 public:
  Label(Form& form, std::string name, int index, Canvas* container);

  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string v);
  double FontSize() const { return fontSize_; }
  void SetFontSize(double points);
  bool FontBold() const { return fontBold_; }
  void SetFontBold(bool v);
  Color ForeColor() const { return foreColor_; }
  void SetForeColor(Color c);
  Color BackColor() const { return backColor_; }
  void SetBackColor(Color c);
  // Transparent background (BackStyle 0): the back colour is not painted.
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool v);
  Alignment GetAlignment() const { return alignment_; }
  void SetAlignment(Alignment a);
  // With AutoSize the label takes the size of its caption (measured by the
  // desktop's text measurer) whenever caption or font change.
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool v);
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool v);

 protected:
  void CopyPropertiesFrom(const Widget& other) override;

 private:
  void Fit();
  std::string caption_;
  double fontSize_ = 9;
  bool fontBold_ = false;
  Color foreColor_ = kBlack;
  Color backColor_ = kButtonFace;
  bool transparent_ = false;
  Alignment alignment_ = Alignment::Left;
  bool autoSize_ = false;
  bool wordWrap_ = false;
};

// A list of text lines with one selected line (ListIndex, -1 for none) and a
// first visible line (TopIndex).
class ListBox : public Widget {
 public:
  ListBox(Form& form, std::string name, int index, Canvas* container);
  bool CanFocus() const override { return true; }

  const std::vector<std::string>& Items() const { return items_; }
  int ListCount() const { return static_cast<int>(items_.size()); }
  // Line i, or "" when i is out of range.
  const std::string& List(int i) const;
  // Replaces line i; out of range does nothing.
  void SetList(int i, std::string text);
  // Inserts at `at` (appends when -1 or out of range).
  void AddItem(std::string text, int at = -1);
  // Removes line i; out of range does nothing.
  void RemoveItem(int i);
  void Clear();

  // First visible line; clamped to the lines there are.
  int TopIndex() const { return topIndex_; }
  void SetTopIndex(int i);
  // Selected line or -1; out of range selects nothing.
  int ListIndex() const { return listIndex_; }
  void SetListIndex(int i);

  double FontSize() const { return fontSize_; }
  void SetFontSize(double points);
  Color ForeColor() const { return foreColor_; }
  void SetForeColor(Color c);
  Color BackColor() const { return backColor_; }
  void SetBackColor(Color c);

  // The sunken frame around the list (BorderStyle 1); without it the lines
  // start at the widget's edge.
  bool Border() const { return border_; }
  void SetBorder(bool v);
  // Pixels between the widget's edge and its lines: 2 with the frame.
  int Inset() const { return border_ ? 2 : 0; }

  // Pixel height of one line at the current font size.
  int ItemHeight() const;
  // Number of whole lines that fit in the widget.
  int VisibleRows() const;
  // The line at widget-relative y, or -1.
  int ItemAt(int y) const;

 protected:
  void CopyPropertiesFrom(const Widget& other) override;

 private:
  std::vector<std::string> items_;
  bool border_ = true;
  int topIndex_ = 0;
  int listIndex_ = -1;
  double fontSize_ = 9;
  Color foreColor_ = kBlack;
  Color backColor_ = kWhite;
};

// A text input box, single or multi-line. Positions (SelStart, SelLength,
// MaxLength) count characters (code points), not bytes.
class TextBox : public Widget {
 public:
  TextBox(Form& form, std::string name, int index, Canvas* container);
  bool CanFocus() const override { return true; }

  const std::string& Text() const { return text_; }
  // Replaces the text, puts the caret at the start (as the original box does
  // when its text is assigned) and fires on_change when the text changed.
  void SetText(std::string v);
  int SelStart() const { return selStart_; }
  void SetSelStart(int v);  // clamped to the text; clears the selection
  int SelLength() const { return selLength_; }
  void SetSelLength(int v);
  std::string SelText() const;
  int MaxLength() const { return maxLength_; }  // 0 = no limit
  void SetMaxLength(int v) { maxLength_ = v; }
  bool MultiLine() const { return multiLine_; }
  void SetMultiLine(bool v);
  bool Locked() const { return locked_; }  // read-only for the user
  void SetLocked(bool v) { locked_ = v; }
  // Shown instead of every character when not 0 (password boxes).
  int PasswordChar() const { return passwordChar_; }
  void SetPasswordChar(int ch);
  double FontSize() const { return fontSize_; }
  void SetFontSize(double points);
  Color ForeColor() const { return foreColor_; }
  void SetForeColor(Color c);
  Color BackColor() const { return backColor_; }
  void SetBackColor(Color c);

  // The sunken frame around the box (BorderStyle 1).
  bool Border() const { return border_; }
  void SetBorder(bool v);
  int Inset() const { return border_ ? 2 : 0; }

  // Multi-line boxes: lines split at "\n" (a preceding "\r" is not shown).
  int LineCount() const;
  int TopLine() const { return topLine_; }
  void SetTopLine(int line);  // clamped to the lines there are
  int LineHeight() const;
  int VisibleLines() const;

  // User editing, as typing does it: replaces the selection with `utf8`
  // (cut to MaxLength), moves the caret after it and fires on_change.
  // Locked boxes ignore it. Line breaks are dropped in single-line boxes.
  void TypeText(const std::string& utf8);
  // Editing keys: Backspace, Delete, Left, Right, Home, End. Returns true
  // when the key was an editing key.
  bool EditKey(int keyCode);

  std::function<void()> on_change;

 protected:
  void CopyPropertiesFrom(const Widget& other) override;

 private:
  void ReplaceSelection(const std::string& utf8);
  std::string text_;
  bool border_ = true;
  int selStart_ = 0;
  int selLength_ = 0;
  int maxLength_ = 0;
  bool multiLine_ = false;
  bool locked_ = false;
  int passwordChar_ = 0;
  double fontSize_ = 9;
  Color foreColor_ = kBlack;
  Color backColor_ = kWhite;
  int topLine_ = 0;
};

// An embedded web view. No page is rendered: the view records every
// navigation and shows the page's host; the desktop's navigator (installed by
// the backend) completes or fails navigations, and a click opens the page in
// the user's browser. Tests complete or fail navigations themselves.
class WebView : public Widget {
 public:
  WebView(Form& form, std::string name, int index, Canvas* container);

  // Records the navigation and hands it to the desktop's navigator.
  void Navigate(std::string url);
  const std::string& LocationUrl() const { return location_; }
  const std::vector<std::string>& Navigations() const { return navigations_; }
  bool Busy() const { return busy_; }
  // "example.com" for "http://example.com/x"; "" when there is no host.
  std::string Host() const;

  // Called by the navigator (or a test) when the current navigation ends.
  void CompleteNavigation();
  void FailNavigation(int statusCode);

  std::function<void(const std::string& url)> on_navigate_complete;
  std::function<void(const std::string& url, int statusCode)> on_navigate_error;

 private:
  std::string location_;
  std::vector<std::string> navigations_;
  bool busy_ = false;
};

// A picture container (the table canvas Pic1, the background holder Pic2):
// shows its picture at the origin and the pictures painted onto it, and
// holds child widgets whose coordinates are relative to it.
class Canvas : public Widget {
 public:
  Canvas(Form& form, std::string name, int index, Canvas* container);
  bool CanFocus() const override { return true; }

  const PicturePtr& GetPicture() const { return picture_; }
  void SetPicture(PicturePtr picture);
  int PictureId() const { return picture_ ? picture_->resourceId : -1; }
  Color BackColor() const { return backColor_; }
  void SetBackColor(Color c);

  // PaintPicture: paints (part of) a picture onto the canvas; width/height -1
  // take the source size. Cls clears what was painted (not the picture).
  void PaintPicture(PicturePtr picture, int x, int y, int width = -1, int height = -1, int srcX = 0,
                    int srcY = 0, int srcWidth = -1, int srcHeight = -1);
  void Cls();
  const std::vector<Painting>& Paintings() const { return paintings_; }

  // Child widgets in drawing order (backmost first).
  const std::vector<Widget*>& Children() const { return children_; }

 private:
  friend class Form;
  friend class Widget;
  PicturePtr picture_;
  Color backColor_ = kButtonFace;
  std::vector<Painting> paintings_;
  std::vector<Widget*> children_;
};

}  // namespace platform::ui
