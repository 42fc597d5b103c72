#include "media/table_animations.h"

#include <algorithm>

#include "media/resource_data.h"
#include "platform/ini.h"
#include "props/prop_gate.h"
#include "table/card_view.h"

namespace media {
namespace {

namespace ui = platform::ui;

// Plays design animation `name` once in bombPlayer, centred on (cx, cy) in
// canvas pixels and kept on the canvas.
void PlayOnce(state::Client& c, std::string_view name, int cx, int cy) {
  ui::AniGif* v = c.MainForm.bombPlayer;
  const auto bytes = DesignPicture(name);
  if (!v || bytes.empty()) return;
  // The box the animation is fitted into (Stretch 1): its size at the
  // table's scale.
  v->SetStretch(1);
  v->SetVisible(false);
  // Once played the view lets its frames go: the next play loads them
  // again from the view's kept (packed) copy, and a whole animation of
  // composed frames does not stay in memory for a view nobody sees.
  v->on_loops_ended = [v] {
    v->SetVisible(false);
    v->LoadAnimatedGIF_Array({});
  };
  if (!v->LoadAnimatedGIF_Array(bytes)) return;
  v->SetLoops(1);
  v->Move(0, 0, state::ScaleX(c, v->ActualWidth()), state::ScaleY(c, v->ActualHeight()));
  const ui::Canvas* canvas = c.MainForm.Pic1;
  const int left = std::clamp(cx - v->Width() / 2, 0, std::max(0, canvas->Width() - v->Width()));
  const int top = std::clamp(cy - v->Height() / 2, 0, std::max(0, canvas->Height() - v->Height()));
  v->Move(left, top);
  v->SetVisible(true);
  v->ZOrder(0);
  v->SetAction(4);
}

}  // namespace

bool AnimationsOn(const state::Client& c) {
  return c.services.files.Setting("Table", "Animations") != "0";
}

void ShowPlayAnimation(state::Client& c, int p, int type) {
  const bool four = type == 6, special = type >= 10 && type <= 12;
  if (p < 0 || p > 3 || !(four || special) || !AnimationsOn(c)) return;
  // Centre of the cards the position shows for this play; the middle of
  // the table when none are listed.
  const ui::Canvas* canvas = c.MainForm.Pic1;
  int x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
  const auto& list = c.play.TablePic[p];
  for (int k = 0, n = table::PicListCount(list); k < n; ++k) {
    const ui::Image* img = table::CardPic(c, p, list[k]);
    if (!img || !img->Visible()) continue;
    x0 = std::min(x0, img->Left());
    y0 = std::min(y0, img->Top());
    x1 = std::max(x1, img->Left() + img->Width());
    y1 = std::max(y1, img->Top() + img->Height());
  }
  const int cx = x0 <= x1 ? (x0 + x1) / 2 : canvas->Width() / 2;
  const int cy = y0 <= y1 ? (y0 + y1) / 2 : canvas->Height() / 2;
  PlayOnce(c, four ? kFourAnimation : kSpecialAnimation, cx, cy);
}

void ShowWinAnimation(state::Client& c) {
  if (!AnimationsOn(c)) return;
  // The local panel: the avatar and the name, wealth and level beside it.
  const table::MainForm& f = c.MainForm;
  ui::Rect r = f.Tou[0]->Bounds();
  for (const ui::Widget* w : {static_cast<const ui::Widget*>(f.Nid[0]), static_cast<const ui::Widget*>(f.Cash[0]),
                              static_cast<const ui::Widget*>(f.Level[0])}) {
    if (!w->Visible()) continue;
    const ui::Rect b = w->Bounds();
    const int x1 = std::max(r.x + r.w, b.x + b.w), y1 = std::max(r.y + r.h, b.y + b.h);
    r.x = std::min(r.x, b.x);
    r.y = std::min(r.y, b.y);
    r.w = x1 - r.x;
    r.h = y1 - r.y;
  }
  PlayOnce(c, kWinAnimation, r.x + r.w / 2, r.y + r.h / 2);
}

}  // namespace media
