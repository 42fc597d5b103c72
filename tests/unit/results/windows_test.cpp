// The settlement and record windows: AnNiu(5) and AnNiu(6), the linked
// lists of Hero, double clicks that show a game again, the close button,
// dragging and F1.
#include <gtest/gtest.h>

#include "platform/lobby_link.h"
#include "results/result_windows.h"
#include "results_fixture.h"

namespace testing_results {
namespace {

using Lines = std::vector<std::string>;

// Adds a multi-game helper and a handle on the desktop that routes the simulated mouse and key
// events.
class WindowsTest : public ResultsTest {
 protected:
  // Games with position 1 winning 100, 200, 300 ... and position 3 losing
  // the same.
  void PlayGames(int n) {
    // After n games, position 1's running total is 100 * n(n + 1) / 2, for example 13600 for n =
    // 16, and position 3's is the negative of that.
    for (int g = 1; g <= n; ++g) {
      std::array<Result, 4> r = Records();
      r[1].result = 1;
      r[1].final = 100ULL * g;
      r[3].result = 2;
      r[3].final = 100ULL * g;
      for (auto* l : c().Score.State) l->Clear();  // as each game's first record does
      ASSERT_FALSE(Settle(r).has_value());
    }
  }
  // The desktop dispatches synthetic clicks, mouse moves and key presses to forms and widgets.
  platform::ui::Desktop& desk() { return c().desktop; }
};

// Before any settlement the button opens an empty, centred window. A second click hides it.
TEST_F(WindowsTest, SettlementButtonTogglesTheLastGame) {
  platform::ui::Image* button = c().MainForm.AnNiu[5];
  // Before the first settlement the window opens empty.
  desk().ClickWidget(*button);
  EXPECT_TRUE(c().Score.form.Visible());
  EXPECT_TRUE(Items(0).empty());
  const auto& table = c().MainForm.form;
  EXPECT_EQ(c().Score.form.Left(), table.Left() + (table.Width() - c().Score.form.Width()) / 2);
  desk().ClickWidget(*button);
  EXPECT_FALSE(c().Score.form.Visible());

  PlayGames(2);
  ASSERT_TRUE(c().Score.form.Visible());
  desk().ClickWidget(*button);
  EXPECT_FALSE(c().Score.form.Visible());
  // Clearing the lists first shows that reopening rebuilds them from the last game (game 2). Its
  // lines have no leading spaces ("200金币"), unlike the settlement's result lines.
  for (auto* l : c().Score.State) l->Clear();
  desk().ClickWidget(*button);
  EXPECT_TRUE(c().Score.form.Visible());
  EXPECT_EQ(Items(5), Lines{"200金币"});
  EXPECT_EQ(Items(7), Lines{"-200金币"});
}

// The record button toggles the record window, centred vertically over the table.
TEST_F(WindowsTest, RecordButtonTogglesTheRecordWindow) {
  platform::ui::Image* button = c().MainForm.AnNiu[6];
  desk().ClickWidget(*button);
  EXPECT_TRUE(c().Hero.form.Visible());
  const auto& table = c().MainForm.form;
  EXPECT_EQ(c().Hero.form.Top(), table.Top() + (table.Height() - c().Hero.form.Height()) / 2);
  desk().ClickWidget(*button);
  EXPECT_FALSE(c().Hero.form.Visible());
}

TEST_F(WindowsTest, RecordWindowOpensOnTheLastGameOfEachColumn) {
  PlayGames(16);
  c().Hero.form.Show();
  // Scrolled as far as the list goes: the last game is the bottom row.
  const int rows = c().Hero.Num->VisibleRows();
  ASSERT_GT(rows, 1);
  ASSERT_LT(rows, 16);
  for (auto* g : c().Hero.Grade) EXPECT_EQ(g->TopIndex(), 16 - rows);
  EXPECT_EQ(c().Hero.Num->TopIndex(), 16 - rows);
  // Game 16 is at index 15, and its grade for position 1 is 100 * 16 = 1600.
  EXPECT_EQ(c().Hero.Num->List(15), "          16");
  EXPECT_EQ(c().Hero.Grade[1]->List(15), "1600");
  EXPECT_EQ(c().Hero.sunScore[1]->Caption(), "13600");
  EXPECT_EQ(c().Hero.sunScore[3]->Caption(), "-13600");
  EXPECT_EQ(c().Hero.form.GetWindowState(), platform::ui::WindowState::Normal);
  // A short record is not scrolled at all.
  c().Hero.form.Unload();
  // The lists are cut to three games and scrolled to 2. Reopening resets the top index to 0, since
  // three rows fit.
  for (auto* l : c().Hero.Grade) {
    while (l->ListCount() > 3) l->RemoveItem(l->ListCount() - 1);
    l->SetTopIndex(2);
  }
  c().Hero.form.Show();
  for (auto* g : c().Hero.Grade) EXPECT_EQ(g->TopIndex(), 0);
}

TEST_F(WindowsTest, ClickingAnEntrySelectsTheSameGameEverywhere) {
  PlayGames(3);
  auto& h = c().Hero;
  h.form.Show();
  h.Num->SetTopIndex(0);
  h.Num->SetListIndex(1);
  desk().ClickWidget(*h.Num);  // the press selects the line under the middle of the list
  const int entry = h.Num->ListIndex();
  ASSERT_GE(entry, 0);
  // A click on Num copies its selection and scroll position to all four Grade lists.
  for (auto* g : h.Grade) {
    EXPECT_EQ(g->ListIndex(), entry);
    EXPECT_EQ(g->TopIndex(), h.Num->TopIndex());
  }
  h.Grade[2]->SetTopIndex(0);
  h.Grade[2]->SetListIndex(0);
  // A click on a Grade list syncs Num and the other Grade lists the same way, here to row 0.
  if (h.Grade[2]->on_click) h.Grade[2]->on_click();
  EXPECT_EQ(h.Num->ListIndex(), 0);
  for (int p : {0, 1, 3}) EXPECT_EQ(h.Grade[p]->ListIndex(), 0) << p;
  for (int p : {0, 1, 3}) EXPECT_EQ(h.Grade[p]->TopIndex(), 0) << p;
}

TEST_F(WindowsTest, DoubleClickShowsThatGameAgain) {
  PlayGames(3);
  c().Score.form.Hide();
  for (auto* l : c().Score.State) l->Clear();
  auto& h = c().Hero;
  h.form.Show();
  h.Grade[1]->SetTopIndex(0);
  h.Grade[1]->SetListIndex(1);
  ASSERT_TRUE(h.Grade[1]->on_dbl_click);
  // Row 1 is game 2, so the window reopens with position 1 at 200 and position 3 at -200.
  h.Grade[1]->on_dbl_click();
  EXPECT_TRUE(c().Score.form.Visible());
  EXPECT_EQ(Items(5), Lines{"200金币"});
  EXPECT_EQ(Items(7), Lines{"-200金币"});
  // Centred over the table canvas.
  const auto& t = c().MainForm.form;
  const auto& pic1 = *c().MainForm.Pic1;
  // Reopened from the record window, the settlement is centred over Pic1 instead of over the whole
  // table form.
  EXPECT_EQ(c().Score.form.Left(), t.Left() + pic1.Left() + (pic1.Width() - c().Score.form.Width()) / 2);
  // Through the desktop: a double click on the first line of Num is game 1.
  h.Num->SetTopIndex(0);
  // Vertical middle of the first row, taken as 2 pixels below the list's top plus half an item
  // height.
  const int y = 2 + h.Num->ItemHeight() / 2;
  const auto b = h.Num->FormBounds();
  desk().MouseDown(h.form, b.x + 5, b.y + y, platform::ui::button::kLeft, 0, false);
  desk().MouseUp(h.form, b.x + 5, b.y + y, platform::ui::button::kLeft, 0);
  // The last argument true marks this second press as the double click. It must select row 0 and
  // show game 1 (100).
  desk().MouseDown(h.form, b.x + 5, b.y + y, platform::ui::button::kLeft, 0, true);
  desk().MouseUp(h.form, b.x + 5, b.y + y, platform::ui::button::kLeft, 0);
  EXPECT_EQ(h.Num->ListIndex(), 0);
  EXPECT_EQ(Items(5), Lines{"100金币"});
}

TEST_F(WindowsTest, CloseButtonHoverClickAndDragging) {
  struct Win {
    platform::ui::Form& form;
    std::array<platform::ui::Image*, 2> image1;
  } wins[] = {{c().Score.form, c().Score.Image1}, {c().Hero.form, c().Hero.Image1}};
  for (Win& w : wins) {
    w.form.Show();
    // Each window's close image shows "DialogClose1". Its hover overlay image1[0] appears only
    // while the pointer is over it.
    EXPECT_EQ(w.image1[1]->GetPicture() ? w.image1[1]->GetPicture()->name : "", "DialogClose1");
    EXPECT_FALSE(w.image1[0]->Visible());
    const auto b = w.image1[1]->FormBounds();
    desk().MouseMove(w.form, b.x + 3, b.y + 3, 0, 0);
    EXPECT_TRUE(w.image1[0]->Visible()) << w.form.Name();
    desk().MouseMove(w.form, 200, 10, 0, 0);  // the title strip
    EXPECT_FALSE(w.image1[0]->Visible()) << w.form.Name();
    // A press on the title strip at (200, 10) asks the form for a move drag.
    desk().MouseDown(w.form, 200, 10, platform::ui::button::kLeft, 0, false);
    EXPECT_TRUE(w.form.MoveDragRequested()) << w.form.Name();
    desk().MouseUp(w.form, 200, 10, platform::ui::button::kLeft, 0);
    desk().ClickWidget(*w.image1[1]);
    EXPECT_FALSE(w.form.Visible()) << w.form.Name();
    // The close button hides the window but keeps it loaded.
    EXPECT_TRUE(w.form.Loaded());
  }
}

// F1 with focus inside the settlement window minimises it and the table and unloads the chat and
// information windows. One SC_MINIMIZE command is posted to the lobby.
TEST_F(WindowsTest, F1InTheSettlementWindowHidesEverything) {
  PlayGames(1);
  c().Talk.form.Show();
  c().Information.form.Show();
  t.lobby.posted.clear();
  c().Score.State[0]->SetFocus();
  desk().KeyDown(c().Score.form, platform::ui::key::kF1, 0);
  EXPECT_TRUE(c().Score.form.Minimized());
  EXPECT_TRUE(c().MainForm.form.Minimized());
  EXPECT_FALSE(c().Talk.form.Loaded());
  EXPECT_FALSE(c().Information.form.Loaded());
  EXPECT_EQ(t.HallCommands(), std::vector<uint32_t>{platform::SC_MINIMIZE});
  // Other keys do nothing.
  c().MainForm.form.SetWindowState(platform::ui::WindowState::Normal);
  desk().KeyDown(c().Score.form, platform::ui::key::kF2, 0);
  EXPECT_FALSE(c().MainForm.form.Minimized());
}

}  // namespace
}  // namespace testing_results
