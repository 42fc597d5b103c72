/*
 * Implements the concrete widget kinds on top of the Widget base. Each setter compares, stores and
 * calls Invalidate, directly or through the Set template, and some then resize the widget through
 * the base geometry setters. Image and Label size themselves from their content (picture size,
 * measured caption), while ListBox and TextBox keep their selection and scroll positions inside
 * their content after every change. WebView hands each navigation to the desktop's navigator and
 * stays busy until CompleteNavigation or FailNavigation. Canvas collects Painting records built by
 * MakePainting until Cls, and every CopyPropertiesFrom copies fields directly without
 * invalidating.
 */
#include "platform/ui/widgets.h"

#include <algorithm>

#include "platform/ui/desktop.h"
#include "platform/ui/form.h"
#include "platform/ui/utf8.h"

namespace platform::ui {
namespace {

// Height of one list or text line at a font size: the em and one pixel, as
// the system's lists space their lines (13 pixels at 9 points).
int LineHeightFor(double points) {
  // The floor of 1 keeps the divisions in VisibleRows, ItemAt and VisibleLines away from zero even
  // at a tiny font size.
  return std::max(1, PointsToPixels(points) + 1);
}

Painting MakePainting(PicturePtr picture, int x, int y, int width, int height, int srcX, int srcY,
                      int srcWidth, int srcHeight) {
  Painting p;
  // A null picture counts as 0 by 0 pixels.
  int pw = picture ? picture->width : 0, ph = picture ? picture->height : 0;
  // A negative source size reaches to the picture's edge: for a 100x60 picture, srcX 20 with
  // srcWidth -1 gives a source width of 80.
  p.src = {srcX, srcY, srcWidth < 0 ? pw - srcX : srcWidth, srcHeight < 0 ? ph - srcY : srcHeight};
  // Uses the resolved source size, so -1 by -1 paints unscaled (80 pixels wide in the example
  // above).
  p.dst = {x, y, width < 0 ? p.src.w : width, height < 0 ? p.src.h : height};
  p.picture = std::move(picture);
  return p;
}

}  // namespace

// ---- Image ------------------------------------------------------------------

Image::Image(Form& form, std::string name, int index, Canvas* container)
    : Widget(WidgetKind::Image, form, std::move(name), index, container) {}

void Image::SetPicture(PicturePtr picture) {
  // Compares the pointers, so only a different picture counts as a change.
  if (picture == picture_) return;
  picture_ = std::move(picture);
  // The old frame index may not exist in the new picture, so it goes back to 0; Invalidate follows
  // anyway.
  if (frame_ != 0) frame_ = 0;
  Invalidate();
  // Without Stretch the widget takes the picture's size through the base setters; with Stretch its
  // bounds stay as they are.
  if (!stretch_ && picture_) {
    SetWidth(picture_->width);
    SetHeight(picture_->height);
  }
}

void Image::SetStretch(bool v) {
  Set(stretch_, v);
}

void Image::SetFrame(int frame) {
  int count = picture_ ? static_cast<int>(picture_->frames.size()) : 0;
  // Out-of-range frames fall back to 0, which is every frame when there is no picture (count 0).
  if (frame < 0 || frame >= count) frame = 0;
  Set(frame_, frame);
}

void Image::CopyPropertiesFrom(const Widget& other) {
  Widget::CopyPropertiesFrom(other);
  // The caller must pass a widget of the same kind.
  const auto& o = static_cast<const Image&>(other);
  picture_ = o.picture_;
  stretch_ = o.stretch_;
  frame_ = o.frame_;
}

// ---- Label ------------------------------------------------------------------

Label::Label(Form& form, std::string name, int index, Canvas* container)
    : Widget(WidgetKind::Label, form, std::move(name), index, container) {}

void Label::SetCaption(std::string v) {
  if (v == caption_) return;
  caption_ = std::move(v);
  Invalidate();
  Fit();
}
void Label::SetFontSize(double points) {
  // Sizes of zero or below are ignored.
  if (points == fontSize_ || points <= 0) return;
  fontSize_ = points;
  Invalidate();
  Fit();
}
void Label::SetFontBold(bool v) {
  if (v == fontBold_) return;
  fontBold_ = v;
  Invalidate();
  Fit();
}
void Label::SetForeColor(Color c) {
  Set(foreColor_, c);
}
void Label::SetBackColor(Color c) {
  Set(backColor_, c);
}
void Label::SetTransparent(bool v) {
  Set(transparent_, v);
}
void Label::SetAlignment(Alignment a) {
  Set(alignment_, a);
}
void Label::SetAutoSize(bool v) {
  if (v == autoSize_) return;
  autoSize_ = v;
  // No Invalidate here: switching AutoSize on changes only the size, which Fit damages through the
  // geometry setters, and switching it off shows nothing new.
  Fit();
}
void Label::SetWordWrap(bool v) {
  if (v == wordWrap_) return;
  wordWrap_ = v;
  Invalidate();
  Fit();
}

void Label::Fit() {
  if (!autoSize_) return;
  Desktop* d = GetForm().GetDesktop();
  // With word wrap an auto-sized label keeps its width and grows downwards.
  int wrap = wordWrap_ ? Width() : 0;
  // Without a desktop, as in tests, the size comes from EstimateTextSize.
  Size s = d ? d->MeasureText(caption_, fontSize_, fontBold_, wrap)
             : EstimateTextSize(caption_, fontSize_, fontBold_, wrap);
  if (!wordWrap_) SetWidth(s.w);
  SetHeight(s.h);
}

void Label::CopyPropertiesFrom(const Widget& other) {
  Widget::CopyPropertiesFrom(other);
  const auto& o = static_cast<const Label&>(other);
  caption_ = o.caption_;
  fontSize_ = o.fontSize_;
  fontBold_ = o.fontBold_;
  foreColor_ = o.foreColor_;
  backColor_ = o.backColor_;
  transparent_ = o.transparent_;
  alignment_ = o.alignment_;
  autoSize_ = o.autoSize_;
  wordWrap_ = o.wordWrap_;
}

// ---- ListBox ------------------------------------------------------------------

ListBox::ListBox(Form& form, std::string name, int index, Canvas* container)
    : Widget(WidgetKind::ListBox, form, std::move(name), index, container) {}

const std::string& ListBox::List(int i) const {
  // A static empty string, so the returned reference stays valid after the call.
  static const std::string kEmpty;
  if (i < 0 || i >= ListCount()) return kEmpty;
  return items_[i];
}

void ListBox::SetList(int i, std::string text) {
  if (i < 0 || i >= ListCount()) return;
  Set(items_[i], std::move(text));
}

void ListBox::AddItem(std::string text, int at) {
  // With 3 lines, at 7 or -1 appends at 3; at equal to ListCount is itself a valid append.
  if (at < 0 || at > ListCount()) at = ListCount();
  items_.insert(items_.begin() + at, std::move(text));
  // The selection stays on the same line.
  if (listIndex_ >= at) ++listIndex_;
  Invalidate();
}

void ListBox::RemoveItem(int i) {
  if (i < 0 || i >= ListCount()) return;
  items_.erase(items_.begin() + i);
  // Removing the selected line clears the selection, and a selection below it moves up one.
  if (listIndex_ == i)
    listIndex_ = -1;
  else if (listIndex_ > i)
    --listIndex_;
  // Keeps TopIndex on an existing line, or on 0 when the list is now empty.
  if (topIndex_ >= ListCount()) topIndex_ = std::max(0, ListCount() - 1);
  Invalidate();
}

void ListBox::Clear() {
  // An already empty list is not invalidated again.
  if (items_.empty() && listIndex_ == -1 && topIndex_ == 0) return;
  items_.clear();
  listIndex_ = -1;
  topIndex_ = 0;
  Invalidate();
}

void ListBox::SetTopIndex(int i) {
  Set(topIndex_, std::clamp(i, 0, std::max(0, ListCount() - 1)));
}

void ListBox::SetListIndex(int i) {
  if (i < -1 || i >= ListCount()) i = -1;
  Set(listIndex_, i);
  // Keep the selected line in view, as the list does when it is selected.
  if (i >= 0 && i < topIndex_) SetTopIndex(i);
  if (i >= 0 && i >= topIndex_ + VisibleRows()) SetTopIndex(i - std::max(1, VisibleRows()) + 1);
}

void ListBox::SetFontSize(double points) {
  if (points > 0) Set(fontSize_, points);
}
void ListBox::SetBorder(bool v) {
  Set(border_, v);
}
void ListBox::SetForeColor(Color c) {
  Set(foreColor_, c);
}
void ListBox::SetBackColor(Color c) {
  Set(backColor_, c);
}

int ListBox::ItemHeight() const {
  return LineHeightFor(fontSize_);
}
int ListBox::VisibleRows() const {
  // Example: 9 points gives 13-pixel lines; a 69-pixel list with its frame has 65 pixels for
  // lines, so 5 rows.
  return std::max(0, Height() - 2 * Inset()) / ItemHeight();
}
int ListBox::ItemAt(int y) const {
  if (y < Inset()) return -1;
  int i = topIndex_ + (y - Inset()) / ItemHeight();
  return i < ListCount() ? i : -1;
}

void ListBox::CopyPropertiesFrom(const Widget& other) {
  // Only the look is copied; the lines, selection and TopIndex are not.
  Widget::CopyPropertiesFrom(other);
  const auto& o = static_cast<const ListBox&>(other);
  border_ = o.border_;
  fontSize_ = o.fontSize_;
  foreColor_ = o.foreColor_;
  backColor_ = o.backColor_;
}

// ---- TextBox ------------------------------------------------------------------

TextBox::TextBox(Form& form, std::string name, int index, Canvas* container)
    : Widget(WidgetKind::TextBox, form, std::move(name), index, container) {}

void TextBox::SetText(std::string v) {
  // The caret is reset before the comparison, so assigning the same text still clears the
  // selection.
  selStart_ = 0;
  selLength_ = 0;
  if (v == text_) return;
  text_ = std::move(v);
  // Keeps TopLine within the new text's lines.
  topLine_ = std::min(topLine_, std::max(0, LineCount() - 1));
  Invalidate();
  if (on_change) on_change();
}

void TextBox::SetSelStart(int v) {
  v = std::clamp(v, 0, utf8::Length(text_));
  // A caret already at v is left alone.
  if (v == selStart_ && selLength_ == 0) return;
  selStart_ = v;
  selLength_ = 0;
  Invalidate();
}

void TextBox::SetSelLength(int v) {
  // The selection must end inside the text: with 10 characters and SelStart 7, SetSelLength(5)
  // stores 3.
  Set(selLength_, std::clamp(v, 0, utf8::Length(text_) - selStart_));
}

std::string TextBox::SelText() const {
  // Character positions become byte offsets into the UTF-8 text.
  size_t a = utf8::Offset(text_, selStart_), b = utf8::Offset(text_, selStart_ + selLength_);
  return text_.substr(a, b - a);
}

void TextBox::SetMultiLine(bool v) {
  Set(multiLine_, v);
}
void TextBox::SetPasswordChar(int ch) {
  Set(passwordChar_, ch);
}
void TextBox::SetFontSize(double points) {
  if (points > 0) Set(fontSize_, points);
}
void TextBox::SetBorder(bool v) {
  Set(border_, v);
}
void TextBox::SetForeColor(Color c) {
  Set(foreColor_, c);
}
void TextBox::SetBackColor(Color c) {
  Set(backColor_, c);
}

int TextBox::LineCount() const {
  return 1 + static_cast<int>(std::count(text_.begin(), text_.end(), '\n'));
}
void TextBox::SetTopLine(int line) {
  Set(topLine_, std::clamp(line, 0, std::max(0, LineCount() - 1)));
}
int TextBox::LineHeight() const {
  return LineHeightFor(fontSize_);
}
int TextBox::VisibleLines() const {
  return std::max(1, (Height() - 2 * Inset()) / LineHeight());
}

void TextBox::ReplaceSelection(const std::string& insert) {
  size_t a = utf8::Offset(text_, selStart_), b = utf8::Offset(text_, selStart_ + selLength_);
  text_.replace(a, b - a, insert);
  // The caret lands after the inserted text, counted in code points.
  selStart_ += utf8::Length(insert);
  selLength_ = 0;
}

void TextBox::TypeText(const std::string& utf8Text) {
  if (locked_) return;
  std::string insert;
  for (uint32_t cp : utf8::Decode(utf8Text)) {
    if (!multiLine_ && (cp == '\r' || cp == '\n')) continue;
    utf8::Append(insert, cp);
  }
  if (maxLength_ > 0) {
    // Room left once the selection is replaced; the rest is refused.
    int room = maxLength_ - (utf8::Length(text_) - selLength_);
    if (room <= 0) return;
    // Example: MaxLength 10, 8 characters and 2 selected leave room for 4, so typing 6 keeps the
    // first 4, cut on a code-point boundary.
    if (utf8::Length(insert) > room) insert.resize(utf8::Offset(insert, room));
  }
  // With a selection, an empty insert still deletes it and fires on_change.
  if (insert.empty() && selLength_ == 0) return;
  ReplaceSelection(insert);
  Invalidate();
  if (on_change) on_change();
}

bool TextBox::EditKey(int keyCode) {
  int len = utf8::Length(text_);
  switch (keyCode) {
    case key::kBack:
    case key::kDelete:
      // Locked boxes swallow the deleting keys but still report them handled; the caret keys below
      // still move in them.
      if (locked_) return true;
      // Without a selection, Backspace selects the character before the caret and Delete the one
      // after it, so one ReplaceSelection removes either; at the text's start or end nothing
      // happens.
      if (selLength_ == 0) {
        if (keyCode == key::kBack) {
          if (selStart_ == 0) return true;
          --selStart_;
        } else if (selStart_ >= len) {
          return true;
        }
        selLength_ = 1;
      }
      ReplaceSelection("");
      Invalidate();
      if (on_change) on_change();
      return true;
    case key::kLeft:
      // With a selection, Left and Right collapse it to its start or end; otherwise the caret
      // moves one character, clamped by SetSelStart at 0 and at the end.
      SetSelStart(selLength_ ? selStart_ : selStart_ - 1);
      return true;
    case key::kRight:
      SetSelStart(selLength_ ? selStart_ + selLength_ : selStart_ + 1);
      return true;
    case key::kHome:
      SetSelStart(0);
      return true;
    case key::kEnd:
      SetSelStart(len);
      return true;
    default:
      // Other keys are left to the caller.
      return false;
  }
}

void TextBox::CopyPropertiesFrom(const Widget& other) {
  Widget::CopyPropertiesFrom(other);
  const auto& o = static_cast<const TextBox&>(other);
  // The text, selection and TopLine are not copied.
  border_ = o.border_;
  maxLength_ = o.maxLength_;
  multiLine_ = o.multiLine_;
  locked_ = o.locked_;
  passwordChar_ = o.passwordChar_;
  fontSize_ = o.fontSize_;
  foreColor_ = o.foreColor_;
  backColor_ = o.backColor_;
}

// ---- WebView ------------------------------------------------------------------

WebView::WebView(Form& form, std::string name, int index, Canvas* container)
    : Widget(WidgetKind::WebView, form, std::move(name), index, container) {}

void WebView::Navigate(std::string url) {
  location_ = std::move(url);
  // Every call is recorded, a repeated URL included, and the view is busy until the navigation
  // ends.
  navigations_.push_back(location_);
  busy_ = true;
  Invalidate();
  // Without a desktop or navigator the view stays busy until CompleteNavigation or FailNavigation
  // is called.
  if (Desktop* d = GetForm().GetDesktop(); d && d->navigator) d->navigator(*this);
}

std::string WebView::Host() const {
  auto scheme = location_.find("://");
  if (scheme == std::string::npos) return {};
  std::string rest = location_.substr(scheme + 3);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (auto at = rest.rfind('@'); at != std::string::npos) rest = rest.substr(at + 1);
  // A host starting with "[" is returned as it stands, port included.
  if (!rest.empty() && rest[0] != '[') rest = rest.substr(0, rest.find(':'));
  return rest;
}

void WebView::CompleteNavigation() {
  // Only a busy view ends its navigation, so a second completion or failure fires no handler.
  if (!busy_) return;
  busy_ = false;
  Invalidate();
  if (on_navigate_complete) on_navigate_complete(location_);
}

void WebView::FailNavigation(int statusCode) {
  if (!busy_) return;
  busy_ = false;
  Invalidate();
  if (on_navigate_error) on_navigate_error(location_, statusCode);
}

// ---- Canvas ------------------------------------------------------------------

Canvas::Canvas(Form& form, std::string name, int index, Canvas* container)
    : Widget(WidgetKind::Canvas, form, std::move(name), index, container) {}

void Canvas::SetPicture(PicturePtr picture) {
  if (picture == picture_) return;
  picture_ = std::move(picture);
  Invalidate();
}

void Canvas::SetBackColor(Color c) {
  Set(backColor_, c);
}

void Canvas::PaintPicture(PicturePtr picture, int x, int y, int width, int height, int srcX, int srcY,
                          int srcWidth, int srcHeight) {
  // Null or empty pictures are not recorded.
  if (!picture || picture->Empty()) return;
  paintings_.push_back(
      MakePainting(std::move(picture), x, y, width, height, srcX, srcY, srcWidth, srcHeight));
  Invalidate();
}

void Canvas::Cls() {
  // Nothing painted means nothing to redraw.
  if (paintings_.empty()) return;
  paintings_.clear();
  Invalidate();
}

// Shared with Form::PaintPicture.
Painting MakePaintingForForm(PicturePtr picture, int x, int y, int width, int height, int srcX, int srcY,
                             int srcWidth, int srcHeight) {
  // Same size rules as Canvas::PaintPicture, but without its check for a null or empty picture.
  return MakePainting(std::move(picture), x, y, width, height, srcX, srcY, srcWidth, srcHeight);
}

}  // namespace platform::ui
