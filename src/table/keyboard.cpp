#include "table/keyboard.h"

#include <algorithm>

#include "forms/dialog_forms.h"
#include "table/card_view.h"

namespace table {

using state::Client;
namespace ui = platform::ui;

namespace {

constexpr ui::Color kMarkColour = ui::Rgb(255, 204, 40);
constexpr int kMarkHeight = 4;
constexpr int kMarkGap = 3;  // between the mark and the top of its card

// What a click could reach now: the widget and its canvases shown and
// enabled, on a shown, enabled, not minimised window.
bool Pressable(const ui::Widget* w) {
  if (!w || !w->ReallyVisible()) return false;
  const ui::Form& form = w->GetForm();
  if (!form.Visible() || !form.Enabled() || form.Minimized()) return false;
  for (const ui::Widget* p = w; p; p = p->Container())
    if (!p->Enabled()) return false;
  return true;
}

bool Press(Client& c, ui::Widget* w) {
  if (!Pressable(w)) return false;
  c.desktop.ClickWidget(*w);
  return true;
}

int HandCount(const Client& c) {
  return std::clamp<int>(c.custom[0].cardNum, 0, 14);
}

ui::Image* HandImage(Client& c, int j) {
  if (j < 0 || j >= HandCount(c)) return nullptr;
  const int pic = c.custom[0].card[j].pic;
  return IsHandPic(c, pic) ? CardPic(c, 0, pic) : nullptr;
}

ui::Label* Mark(Client& c) {
  auto& ui = c.tableUi;
  if (!ui.keyFocusMark) {
    MainForm& f = c.MainForm;
    ui.keyFocusMark = f.form.Create<ui::Label>("KeyFocus", -1, f.Pic1);
    ui.keyFocusMark->SetTransparent(false);
    ui.keyFocusMark->SetBackColor(kMarkColour);
    ui.keyFocusMark->SetVisible(false);
  }
  return ui.keyFocusMark;
}

// The mark over the part of the card that stays in sight when the hand
// overlaps (up to the next card's left edge), just above the card, so it
// follows a raised card up.
void PlaceMark(Client& c) {
  const int n = HandCount(c);
  int& j = c.tableUi.keyFocus;
  ui::Image* img = nullptr;
  if (n > 0) {
    j = std::clamp(j, 0, n - 1);
    img = HandImage(c, j);
  }
  ui::Label* mark = Mark(c);
  if (!img || !img->ReallyVisible()) {
    mark->SetVisible(false);
    return;
  }
  int strip = img->Width();
  if (ui::Image* next = HandImage(c, j + 1); next && next->Left() > img->Left())
    strip = std::min(strip, next->Left() - img->Left());
  mark->Move(img->Left() + 2, img->Top() - kMarkGap - kMarkHeight, std::max(4, strip - 4), kMarkHeight);
  mark->SetVisible(true);
  mark->ZOrder(0);
}

void MoveFocus(Client& c, int step) {
  const int n = HandCount(c);
  if (n == 0) return;
  int& j = c.tableUi.keyFocus;
  if (j < 0 || !Mark(c)->Visible())
    j = step > 0 ? 0 : n - 1;
  else
    j = ((std::min(j, n - 1) + step) % n + n) % n;
  PlaceMark(c);
}

void ToggleFocused(Client& c) {
  if (HandCount(c) == 0) return;
  if (c.tableUi.keyFocus < 0 || !Mark(c)->Visible()) c.tableUi.keyFocus = 0;
  PlaceMark(c);
  if (Press(c, HandImage(c, c.tableUi.keyFocus))) PlaceMark(c);
}

bool Plain(int shift) {
  return (shift & (ui::shift::kCtrl | ui::shift::kAlt)) == 0;
}

}  // namespace

bool PlayKey(Client& c, int keyCode, int shift) {
  if (!Plain(shift)) return false;
  MainForm& f = c.MainForm;
  switch (keyCode) {
    case ui::key::kLeft:
      MoveFocus(c, -1);
      return true;
    case ui::key::kRight:
      MoveFocus(c, 1);
      return true;
    case ui::key::kUp:
    case ui::key::kSpace:
      ToggleFocused(c);
      return true;
    case ui::key::kReturn:
      Press(c, f.Operation[0]);
      FollowHand(c);
      return true;
    case ui::key::kBack:
      Press(c, f.Operation[2]);
      FollowHand(c);
      return true;
    case 'H':
      Press(c, f.Operation[1]);
      return true;
    case 'R':
      Press(c, f.Operation[3]);
      FollowHand(c);
      return true;
    case 'Y':
      Press(c, f.jiaoPai[0]);
      return true;
    case 'N':
      Press(c, f.jiaoPai[1]);
      return true;
    default:
      return false;
  }
}

bool SelectKey(Client& c, int keyCode, int shift) {
  if (!Plain(shift) || keyCode < '1' || keyCode > '9') return false;
  dialogs::FrmSelectForm& d = c.frmSelect;
  const int k = keyCode - '1';
  if (k >= std::clamp<int>(c.play.readings.num, 0, 9)) return true;
  ui::Label* line = d.lbSelect[k];
  // A reading on the other page: the page switch first, as a player would.
  if (line && !line->Visible() && Pressable(d.lbNext)) {
    Press(c, d.lbNext);
    if (!Pressable(line)) Press(c, d.lbNext);  // not on that page either: back
  }
  Press(c, line);
  return true;
}

void FollowHand(Client& c) {
  if (!c.tableUi.keyFocusMark || !c.tableUi.keyFocusMark->Visible()) return;
  PlaceMark(c);
}

void HideFocusMark(Client& c) {
  if (c.tableUi.keyFocusMark) c.tableUi.keyFocusMark->SetVisible(false);
}

void WireKeyboard(Client& c) {
  c.frmSelect.form.on_key_down = [&c](int& key, int shift) {
    if (SelectKey(c, key, shift)) key = 0;
  };
}

}  // namespace table
