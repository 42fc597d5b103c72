/*
 * Connects the table window's general buttons, the player panels' hover and the key handlers of
 * the window and chat box to one Client. Keys F1 to F6 reach the prop plug-in only while its DLL
 * state is positive and the plug-in object exists. F1 also runs the hide-and-minimise sequence,
 * where each step goes through ResumeStep so that one failing step does not stop the next.
 * WireButtons chains the key handlers after any already installed instead of replacing them.
 */
#include "table/buttons.h"

#include <utility>

#include "dialogs/exit_dialogs.h"
#include "dialogs/settings_windows.h"
#include "platform/end_program.h"
#include "session/hall.h"

namespace table {

using state::Client;
namespace ui = platform::ui;
using platform::ResumeStep;

namespace {

bool PluginActive(const Client& c) {
  return c.Prop_GameDllState > 0 && c.props.plugin != nullptr;
}

bool FunctionKey(int keyCode) {
  return keyCode >= ui::key::kF1 && keyCode <= ui::key::kF6;
}

void SetKeyDown(Client& c, int keyCode) {
  ResumeStep([&] {
    if (PluginActive(c)) c.props.plugin->SetKeyDown(static_cast<int16_t>(keyCode));
  });
}

// The boss key's hiding and minimising; each step goes on after a failed
// one, and a lobby that has gone ends the program at the last step.
void HideAndMinimise(Client& c, bool fromChat) {
  ResumeStep([&] {
    c.g_bAway = true;
    c.g_nPlayTime = 0;
  });
  for (ui::Form* w : {&c.Information.form, &c.Talk.form, &c.VosSet.form, &c.frmExit.form, &c.Hero.form,
                      &c.Score.form, &c.huifu.form})
    ResumeStep([w] { w->Hide(); });
  if (fromChat) {
    ResumeStep([&] { c.ChuPai.form.Hide(); });
    ResumeStep([&] { c.g_bBossKey = true; });
  }
  ResumeStep([&] { c.MainForm.form.SetWindowState(ui::WindowState::Minimized); });
  ResumeStep([&] { session::MinimizeHall(c); });
}

// Runs `extra` after whatever handler another part of the table installed.
template <typename Handler, typename Fn>
void Chain(Handler& handler, Fn extra) {
  // The old handler moves into the closure, so each call to Chain adds one more link and none is
  // lost.
  Handler before = std::move(handler);
  handler = [before = std::move(before), extra = std::move(extra)](auto&&... args) {
    // Before receives the arguments as lvalues, so a key code it changes through int& reaches
    // extra already changed.
    if (before) before(args...);
    extra(args...);
  };
}

}  // namespace

void AnNiu3_Click(Client& c) {
  if (PluginActive(c)) c.props.plugin->setbankstate(2);
  ui::Form& v = c.VosSet.form;
  if (v.Visible()) {
    v.Hide();
    return;
  }
  const ui::Form& t = c.MainForm.form;
  const ui::Canvas& pic = *c.MainForm.Pic1;
  // The right edges line up, and the top sits 1.4 heights above the canvas bottom: a
  // 100-pixel-high window starts 140 above it and so ends 40 above the bottom.
  v.Move(t.Left() + pic.Left() + pic.Width() - v.Width(),
         t.Top() + pic.Top() + pic.Height() - static_cast<int>(1.4 * v.Height()));
  v.Show(&c.MainForm.form);
}

void AnNiu4_Click(Client& c) {
  // Reusing the window's key path sends F1 to the plug-in and runs the boss-key sequence before
  // the extra hiding.
  Form_KeyDown(c, ui::key::kF1);
  ResumeStep([&] { c.MainForm.form.SetWindowState(ui::WindowState::Minimized); });
  for (ui::Form* w : {&c.Hero.form, &c.Score.form, &c.Talk.form, &c.VosSet.form})
    ResumeStep([w] { w->Hide(); });
}

void AnNiu7_Click(Client& c) {
  ui::Form& r = c.rule.form;
  if (r.Visible())
    r.Hide();
  else
    r.Show(&c.MainForm.form);
}

void Form_KeyDown(Client& c, int keyCode) {
  // F1 goes to the plug-in even while the chat box has focus; F2 to F6 do not.
  if (FunctionKey(keyCode) && (keyCode == ui::key::kF1 || !c.tableUi.g_bChatFocus)) SetKeyDown(c, keyCode);
  if (keyCode == ui::key::kF1) HideAndMinimise(c, false);
}

void Chat_KeyDown(Client& c, int keyCode) {
  if (FunctionKey(keyCode)) SetKeyDown(c, keyCode);
  if (keyCode != ui::key::kF1) return;
  ResumeStep([&] { c.g_bAwayByKey = true; });
  HideAndMinimise(c, true);
}

void WireButtons(Client& c) {
  MainForm& f = c.MainForm;
  // The handlers hold c by reference, so the Client must outlive these controls.
  f.AnNiu[3]->on_click = [&c] { AnNiu3_Click(c); };
  f.AnNiu[4]->on_click = [&c] { AnNiu4_Click(c); };
  f.AnNiu[7]->on_click = [&c] { AnNiu7_Click(c); };
  f.AnNiu[8]->on_click = [&c] { dialogs::ToggleExitDialog(c); };
  // Each of the four seats shares one hover handler across its avatar, level, name and cash
  // controls.
  for (int p = 0; p < 4; ++p) {
    auto show = [&c, p](int, int, int, int) { dialogs::ShowInformation(c, p); };
    f.Tou[p]->on_mouse_move = show;
    f.Level[p]->on_mouse_move = show;
    f.Nid[p]->on_mouse_move = show;
    f.Cash[p]->on_mouse_move = show;
  }
  f.imgDinglan->on_mouse_move = [&c](int, int, int, int) {
    if (c.Information.form.Visible()) c.Information.form.Hide();
  };
  Chain(f.form.on_key_down, [&c](int& key, int) { Form_KeyDown(c, key); });
  Chain(f.Chat->on_key_down, [&c](int& key, int) { Chat_KeyDown(c, key); });
}

}  // namespace table
