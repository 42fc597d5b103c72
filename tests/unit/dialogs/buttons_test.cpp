// The general buttons AnNiu(3), (4), (7), (8), the player card over the
// panels, and the boss key F1 and F1-F6 from the window, the chat box, the
// canvas and the boss-key button.
#include "table/buttons.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "seated_table.h"
#include "session/hall.h"
#include "table/frame.h"

namespace {

using namespace testing_client;
namespace ui = platform::ui;

TEST(PlayerCard, PlacedByPositionAndScaleWithTheNineValues) {
  struct Case {
    ui::Size screen;
    int p;
    int left, top;
  };
  // p != 0: a third of the canvas width per position from the left, 0.11 of
  // its height down; p = 0 at the left, 0.42 (0.3 at reduced scale) down.
  const Case cases[] = {
      {{1024, 768}, 3, 682, 84},   {{1024, 768}, 1, 0, 84},  {{1024, 768}, 2, 341, 84},
      {{1024, 768}, 0, 0, 322},    {{800, 600}, 3, 533, 66}, {{800, 600}, 0, 0, 180},
      {{1280, 1024}, 3, 690, 104},  // framed window: the canvas at (8, 20)
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.screen.w) + " p" + std::to_string(k.p));
    SeatedTable s(k.screen);
    table::MainForm& f = s.c().MainForm;
    f.Tou[k.p]->on_mouse_move(0, 0, 1, 1);
    const ui::Form& inf = s.c().Information.form;
    ASSERT_TRUE(inf.Visible());
    EXPECT_EQ(inf.Left(), k.left);
    EXPECT_EQ(inf.Top(), k.top);
    EXPECT_EQ(inf.Owner(), &f.form);
  }
  SeatedTable s;
  table::MainForm& f = s.c().MainForm;
  const auto& inf = s.c().Information;
  // Position 3 holds seat 1 ("Dave", the fourth player: sex 1, 13 won, 23 lost).
  f.Cash[3]->on_mouse_move(0, 0, 1, 1);
  std::vector<std::string> shown;
  for (auto* l : inf.Inf) shown.push_back(l->Caption());
  EXPECT_EQ(shown, (std::vector<std::string>{"Dave", "男", "title", "0", "0", "0", "0", "13", "23"}));
  // Shown only while hidden: another panel does not move it.
  f.Nid[1]->on_mouse_move(0, 0, 1, 1);
  EXPECT_EQ(inf.Inf[0]->Caption(), "Dave");
  // Both bars hide it; then position 2 ("卡罗", sex 0) shows.
  f.imgDinglan->on_mouse_move(0, 0, 1, 1);
  EXPECT_FALSE(inf.form.Visible());
  f.Level[2]->on_mouse_move(0, 0, 1, 1);
  EXPECT_EQ(inf.Inf[1]->Caption(), "女");
  f.imgDilan->on_mouse_move(0, 0, 1, 1);
  EXPECT_FALSE(inf.form.Visible());
  // An empty seat shows nothing.
  s.c().userinfo[1].nickname.clear();
  f.Tou[1]->on_mouse_move(0, 0, 1, 1);
  EXPECT_FALSE(inf.form.Visible());
}

// Where the boss key starts, and what it does beyond the common steps.
enum class From { Window, ChatBox, Canvas, Button };

struct BossCase {
  const char* name;
  From from;
  bool bossKey;     // g_bBossKey set
  bool awayByKey;   // g_bAwayByKey set
  bool closesNote;  // ChuPai closed
  int keyCalls;     // SetKeyDown(112) calls reaching the plug-in
};

const BossCase kBoss[] = {
    // With key preview the window's handler runs first, then the focused
    // widget's own: the chat box and the canvas each pass F1 once more.
    {"window", From::Window, false, false, false, 1},
    {"chat box", From::ChatBox, true, true, true, 2},
    {"canvas", From::Canvas, true, true, true, 2},
    {"AnNiu(4)", From::Button, false, false, false, 1},
};

void PressBossKey(SeatedTable& s, From from) {
  table::MainForm& f = s.c().MainForm;
  switch (from) {
    case From::Window:
      f.form.SetFocus(nullptr);
      break;
    case From::ChatBox:
      f.form.SetFocus(f.Chat);
      break;
    case From::Canvas:
      f.form.SetFocus(f.Pic1);
      break;
    case From::Button:
      f.AnNiu[4]->on_click();
      return;
  }
  s.c().desktop.KeyDown(f.form, ui::key::kF1, 0);
}

TEST(BossKey, HidesEverythingFromEachPlaceAndRestoreEndsIt) {
  for (const BossCase& k : kBoss) {
    SCOPED_TRACE(k.name);
    SeatedTable s;
    state::Client& c = s.c();
    auto& plugin = s.Plugin();
    std::vector<ui::Form*> windows = {&c.Information.form, &c.Talk.form,  &c.VosSet.form, &c.frmExit.form,
                                      &c.Hero.form,        &c.Score.form, &c.huifu.form,  &c.ChuPai.form};
    for (ui::Form* w : windows) w->Show();
    PressBossKey(s, k.from);
    for (ui::Form* w : windows) EXPECT_EQ(w->Visible(), w == &c.ChuPai.form && !k.closesNote) << w->Name();
    EXPECT_TRUE(c.g_bAway);
    EXPECT_EQ(c.g_nPlayTime, 0);
    EXPECT_EQ(c.g_bBossKey, k.bossKey);
    EXPECT_EQ(c.g_bAwayByKey, k.awayByKey);
    EXPECT_TRUE(c.MainForm.form.Minimized());
    EXPECT_FALSE(s.t.HallCommands().empty());
    EXPECT_EQ(s.t.HallCommands().back(), platform::SC_MINIMIZE);
    EXPECT_EQ(std::count(plugin.calls.begin(), plugin.calls.end(), "SetKeyDown(112)"), k.keyCalls);
    c.MainForm.form.SetWindowState(ui::WindowState::Normal);
    EXPECT_EQ(c.g_nPlayTime, 10);
    EXPECT_FALSE(c.g_bAway);
    EXPECT_FALSE(c.g_bBossKey);
  }
}

TEST(BossKey, AMissingLobbyEndsTheProgramOnlyAfterEveryOtherStep) {
  for (const BossCase& k : kBoss) {
    SCOPED_TRACE(k.name);
    SeatedTable s;
    state::Client& c = s.c();
    c.Talk.form.Show();
    c.Score.form.Show();
    s.t.lobby.windows.clear();
    EXPECT_EQ(s.t.Catch([&] { PressBossKey(s, k.from); }), 0);
    EXPECT_FALSE(c.Talk.form.Visible());
    EXPECT_FALSE(c.Score.form.Visible());
    EXPECT_TRUE(c.MainForm.form.Minimized());
    EXPECT_TRUE(c.g_bAway);
  }
}

TEST(BossKey, AFailingStepOnTheCanvasDoesNotStopTheOthers) {
  SeatedTable s;
  state::Client& c = s.c();
  c.Information.form.Show();
  c.Information.form.on_unload = [] { throw std::runtime_error("the window is gone"); };
  c.Hero.form.Show();
  c.MainForm.form.SetFocus(c.MainForm.Pic1);
  table::Pic1_KeyDown(c, ui::key::kF1);
  EXPECT_FALSE(c.Hero.form.Visible());
  EXPECT_TRUE(c.g_bBossKey);
  EXPECT_TRUE(c.MainForm.form.Minimized());
  EXPECT_EQ(s.t.HallCommands(), std::vector<uint32_t>{platform::SC_MINIMIZE});
}

TEST(BossKey, FunctionKeysReachThePlugInByTheirRules) {
  struct Case {
    const char* name;
    From from;
    int16_t state;
    int calls;  // SetKeyDown(115) for F4
  };
  const Case cases[] = {
      {"window", From::Window, 1, 1},
      {"canvas: only the window passes it", From::Canvas, 1, 1},
      {"chat box: only the box passes it", From::ChatBox, 1, 1},
      {"plug-in disabled", From::Window, -1, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    SeatedTable s;
    auto& plugin = s.Plugin();
    s.c().Prop_GameDllState = k.state;
    table::MainForm& f = s.c().MainForm;
    f.form.SetFocus(k.from == From::ChatBox  ? static_cast<ui::Widget*>(f.Chat)
                    : k.from == From::Canvas ? static_cast<ui::Widget*>(f.Pic1)
                                             : nullptr);
    s.c().desktop.KeyDown(f.form, ui::key::kF4, 0);
    EXPECT_EQ(std::count(plugin.calls.begin(), plugin.calls.end(), "SetKeyDown(115)"), k.calls);
    EXPECT_FALSE(s.c().g_bAway);
    EXPECT_FALSE(f.form.Minimized());
  }
}

TEST(TableButtons, SettingsRulesAndExitOpenAndClose) {
  SeatedTable s({1280, 1024});
  state::Client& c = s.c();
  auto& plugin = s.Plugin();
  table::MainForm& f = c.MainForm;
  // Settings: the window's bottom-right corner on the canvas's, 1.4 of its
  // height up (canvas at (8, 20), 1024 x 768).
  f.AnNiu[3]->on_click();
  ASSERT_TRUE(c.VosSet.form.Visible());
  EXPECT_EQ(c.VosSet.form.Left(), 8 + 1024 - 220);
  EXPECT_EQ(c.VosSet.form.Top(), 20 + 768 - 392);
  f.AnNiu[3]->on_click();
  EXPECT_FALSE(c.VosSet.form.Visible());
  // Rules: modeless, owned by the table, which stays usable.
  f.AnNiu[7]->on_click();
  EXPECT_TRUE(c.rule.form.Visible());
  EXPECT_EQ(c.rule.form.Owner(), &f.form);
  EXPECT_TRUE(f.form.Enabled());
  f.AnNiu[7]->on_click();
  EXPECT_FALSE(c.rule.form.Visible());
  // Exit: the button and Escape on the canvas toggle it alike.
  f.AnNiu[8]->on_click();
  EXPECT_TRUE(c.frmExit.form.Visible());
  f.form.SetFocus(f.Pic1);
  c.desktop.KeyDown(f.form, ui::key::kEscape, 0);
  EXPECT_FALSE(c.frmExit.form.Visible());
  c.desktop.KeyDown(f.form, ui::key::kEscape, 0);
  EXPECT_TRUE(c.frmExit.form.Visible());
  EXPECT_EQ(std::count(plugin.calls.begin(), plugin.calls.end(), "setbankstate(2)"), 5);
}

}  // namespace
