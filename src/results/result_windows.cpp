#include "results/result_windows.h"

#include <algorithm>
#include <exception>

#include "platform/end_program.h"
#include "results/records.h"
#include "session/hall.h"

namespace results {

using state::Client;
namespace ui = platform::ui;

namespace {

// Each step of the window's boss key goes on after a failed one.
template <typename Fn>
void Step(Fn&& fn) {
  platform::ResumeStep(std::forward<Fn>(fn));
}

ui::PicturePtr Design(Client& c, const char* name) {
  return c.services.loadDesignPicture ? c.services.loadDesignPicture(name) : nullptr;
}

// The close button of both windows: the hover picture Image1(0) shows while
// the mouse is on the button, a click hides the window.
void WireCloseButton(Client& c, ui::Form& form, std::array<ui::Image*, 2>& image1) {
  if (auto normal = Design(c, "DialogClose1")) image1[1]->SetPicture(normal);
  if (auto hover = Design(c, "DialogClose2")) image1[0]->SetPicture(hover);
  ui::Image* hover = image1[0];
  image1[1]->on_mouse_move = [hover](int, int, int, int) {
    hover->SetVisible(true);
    hover->ZOrder(0);
  };
  form.on_mouse_move = [hover](int, int, int, int) { hover->SetVisible(false); };
  for (ui::Image* img : image1) img->on_click = [&form] { form.Hide(); };
  // A borderless window is dragged by pressing anywhere on its body.
  form.on_mouse_down = [&form](int button, int, int, int) {
    if (button == ui::button::kLeft) form.BeginMoveDrag();
  };
}

ui::ListBox* HeroList(Client& c, int list) {
  return list < 0 ? c.Hero.Num : c.Hero.Grade[list];
}

void PropBankState(Client& c) {
  if (c.Prop_GameDllState >= 1 && c.props.plugin) c.props.plugin->setbankstate(2);
}

}  // namespace

void CentreOverCanvas(Client& c, ui::Form& form) {
  const ui::Form& t = c.MainForm.form;
  const ui::Canvas& canvas = *c.MainForm.Pic1;
  form.Move(t.Left() + canvas.Left() + (canvas.Width() - form.Width()) / 2,
            t.Top() + canvas.Top() + (canvas.Height() - form.Height()) / 2);
}

void Score_Load(Client& c) {
  CentreOverCanvas(c, c.Score.form);
}

void Hero_Load(Client& c) {
  c.Hero.form.SetWindowState(ui::WindowState::Normal);
  CentreOverCanvas(c, c.Hero.form);
  // Asking for the last entry at the top scrolls the list as far as it goes:
  // the last entry shows at the bottom once the list is longer than the view.
  auto scrollToLast = [](ui::ListBox* l) {
    if (l->ListCount() > 0) l->SetTopIndex(std::max(0, l->ListCount() - std::max(1, l->VisibleRows())));
  };
  for (ui::ListBox* g : c.Hero.Grade) scrollToLast(g);
  // The game numbers scroll with the scores, so each row still names its game.
  scrollToLast(c.Hero.Num);
}

void Score_KeyDown(Client& c, int keyCode) {
  if (keyCode != ui::key::kF1) return;
  Step([&] { c.Score.form.SetWindowState(ui::WindowState::Minimized); });
  Step([&] { c.MainForm.form.SetWindowState(ui::WindowState::Minimized); });
  Step([&] { c.Talk.form.Unload(); });
  Step([&] { c.huifu.form.Unload(); });
  Step([&] { c.Information.form.Unload(); });
  Step([&] { session::MinimizeHall(c); });
}

void Hero_ListClick(Client& c, int list) {
  const ui::ListBox* clicked = HeroList(c, list);
  const int entry = clicked->ListIndex();
  const int top = clicked->TopIndex();
  for (int other = -1; other < 4; ++other) {
    if (other == list) continue;
    ui::ListBox* l = HeroList(c, other);
    l->SetListIndex(entry);
    l->SetTopIndex(top);
  }
}

void Hero_ListDblClick(Client& c, int list) {
  LoadGameRecord(c, HeroList(c, list)->ListIndex() + 1);
  CentreOverCanvas(c, c.Score.form);
  c.Score.form.Show();
}

void AnNiu5_Click(Client& c) {
  ui::Form& score = c.Score.form;
  const ui::Form& t = c.MainForm.form;
  score.Move(t.Left() + (t.Width() - score.Width()) / 2, t.Top() + (t.Height() - score.Height()) / 2);
  if (score.Visible()) {
    score.Hide();
  } else {
    LoadGameRecord(c, c.results.g_nGameCount);
    score.Show();
    score.BringToFront();
  }
  PropBankState(c);
}

void AnNiu6_Click(Client& c) {
  ui::Form& hero = c.Hero.form;
  const ui::Form& t = c.MainForm.form;
  hero.Move(t.Left() + (t.Width() - hero.Width()) / 2, t.Top() + (t.Height() - hero.Height()) / 2);
  if (hero.Visible()) {
    hero.Hide();
  } else {
    hero.Show();
    hero.BringToFront();
  }
  PropBankState(c);
}

void WireResults(Client& c) {
  ScoreForm& s = c.Score;
  HeroForm& h = c.Hero;
  if (auto pic = Design(c, "Score")) s.form.SetPicture(pic);
  if (auto pic = Design(c, "Hero")) h.form.SetPicture(pic);
  WireCloseButton(c, s.form, s.Image1);
  WireCloseButton(c, h.form, h.Image1);
  s.form.on_load = [&c] { Score_Load(c); };
  h.form.on_load = [&c] { Hero_Load(c); };
  // F1 reaches the window's handler whichever list has the focus.
  s.form.SetKeyPreview(true);
  s.form.on_key_down = [&c](int& key, int) { Score_KeyDown(c, key); };
  h.Num->on_click = [&c] { Hero_ListClick(c, -1); };
  h.Num->on_dbl_click = [&c] { Hero_ListDblClick(c, -1); };
  for (int p = 0; p < 4; ++p) {
    h.Grade[p]->on_click = [&c, p] { Hero_ListClick(c, p); };
    h.Grade[p]->on_dbl_click = [&c, p] { Hero_ListDblClick(c, p); };
  }
  if (ui::Image* b = c.MainForm.AnNiu[5]) b->on_click = [&c] { AnNiu5_Click(c); };
  if (ui::Image* b = c.MainForm.AnNiu[6]) b->on_click = [&c] { AnNiu6_Click(c); };
}

}  // namespace results
