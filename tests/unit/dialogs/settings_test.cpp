// The settings window's switches with pending flags, confirm and cancel;
// the rules window's text, drag and close; the settings window loaded again
// after the boss key.
#include <gtest/gtest.h>

#include <fstream>

#include "dialogs/settings_windows.h"
#include "platform/text.h"
#include "seated_table.h"
#include "table/frame.h"

namespace {

using namespace testing_client;
namespace ui = platform::ui;

// Dialog-button pictures: turn off (shown while a switch is on) 174, turn
// on 175, the background button 176/177.
constexpr int kTurnOff = 174, kTurnOn = 175;

TEST(Settings, CancelUndoesOnlyPendingSwitches) {
  SeatedTable s;
  state::Client& c = s.c();
  auto& v = c.VosSet;
  c.MainForm.AnNiu[3]->on_click();
  ASSERT_TRUE(c.g_bMusic && c.g_bSound && c.g_bVoice);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(v.Command2[i]->PictureId(), kTurnOff) << i;

  // Music off, then cancel: on again (the loop restarts through the sound
  // switch), the picture follows.
  v.Command2[0]->on_click();
  EXPECT_FALSE(c.g_bMusic);
  EXPECT_EQ(v.Command2[0]->PictureId(), kTurnOn);
  v.Command1[1]->on_click();
  EXPECT_FALSE(v.form.Visible());
  EXPECT_TRUE(c.g_bMusic);
  EXPECT_EQ(v.Command2[0]->PictureId(), kTurnOff);

  // Effects off, confirmed: cancel later does not bring it back.
  c.MainForm.AnNiu[3]->on_click();
  v.Command2[1]->on_click();
  v.Command1[0]->on_click();
  c.MainForm.AnNiu[3]->on_click();
  v.Command1[1]->on_click();
  EXPECT_FALSE(c.g_bSound);
  EXPECT_EQ(v.Command2[1]->PictureId(), kTurnOn);
  EXPECT_EQ(v.pending, (std::array<bool, 4>{false, false, false, false}));
}

TEST(Settings, VoiceOnAndOffTellsThePlugInTwiceAndCancelChangesNothing) {
  SeatedTable s;
  state::Client& c = s.c();
  auto& plugin = s.Plugin();
  c.MainForm.AnNiu[3]->on_click();
  plugin.calls.clear();
  c.VosSet.Command2[2]->on_click();
  EXPECT_FALSE(c.g_bVoice);
  c.VosSet.Command2[2]->on_click();
  EXPECT_TRUE(c.g_bVoice);
  // The plug-in's kind 1 carries the effects switch.
  EXPECT_EQ(plugin.calls, (std::vector<std::string>{"rec_state(1,1)", "rec_state(1,1)"}));
  c.VosSet.Command1[1]->on_click();
  EXPECT_TRUE(c.g_bVoice);
  EXPECT_EQ(plugin.calls.size(), 2u);
}

TEST(Settings, TheBackgroundSwitchWorksOnlyAtFullScale) {
  for (ui::Size screen : {ui::Size{1024, 768}, ui::Size{800, 600}}) {
    const bool full = screen.w == 1024;
    SCOPED_TRACE(full ? "full scale" : "reduced scale");
    SeatedTable s(screen);
    state::Client& c = s.c();
    ui::Canvas* pic1 = c.MainForm.Pic1;
    const size_t paintingsBefore = pic1->Paintings().size();
    c.MainForm.AnNiu[3]->on_click();
    c.VosSet.Command2[3]->on_click();
    EXPECT_EQ(c.g_bBackPic, full);
    if (full) {
      ASSERT_EQ(pic1->Paintings().size(), 1u);
      EXPECT_EQ(pic1->Paintings()[0].picture->name, "pic4");
      EXPECT_EQ(pic1->GetPicture(), nullptr);
    } else {
      EXPECT_EQ(pic1->Paintings().size(), paintingsBefore);
    }
    c.VosSet.Command1[1]->on_click();
    EXPECT_FALSE(c.g_bBackPic);
    if (full) {
      ASSERT_EQ(pic1->Paintings().size(), 1u);
      EXPECT_EQ(pic1->Paintings()[0].picture->name, "pic3");
    } else {
      EXPECT_EQ(pic1->Paintings().size(), paintingsBefore);
    }
  }
}

TEST(Settings, LoadedAgainAfterTheBossKeyShowsTheSwitchesAsTheyAre) {
  SeatedTable s;
  state::Client& c = s.c();
  c.MainForm.AnNiu[3]->on_click();
  c.VosSet.Command2[0]->on_click();
  c.VosSet.Command1[0]->on_click();
  c.MainForm.AnNiu[3]->on_click();
  table::Pic1_KeyDown(c, ui::key::kF1);  // unloads the window
  EXPECT_FALSE(c.VosSet.form.Loaded());
  c.MainForm.form.SetWindowState(ui::WindowState::Normal);
  c.MainForm.AnNiu[3]->on_click();
  EXPECT_EQ(c.VosSet.Command2[0]->PictureId(), kTurnOn);
  c.VosSet.Command2[0]->on_click();  // the copies made on load answer too
  EXPECT_TRUE(c.g_bMusic);
  c.VosSet.Command2[3]->on_click();
  EXPECT_TRUE(c.g_bBackPic);
}

TEST(Rules, TextFromRuleIniOrTheDesignText) {
  {
    SeatedTable s;
    const std::string design = s.c().rule.Label2->Caption();
    s.c().MainForm.AnNiu[7]->on_click();
    EXPECT_FALSE(design.empty());
    EXPECT_EQ(s.c().rule.Label2->Caption(), design);
  }
  SeatedTable s;
  state::Client& c = s.c();
  std::ofstream(s.t.folder.Path() + "/rule.ini", std::ios::binary)
      << platform::Utf8ToGbk("一、发牌\r\n二、点数：3最小") << "\r\n";
  c.MainForm.AnNiu[7]->on_click();
  EXPECT_EQ(c.rule.Label2->Caption(), "一、发牌\n二、点数：3最小\n");
  // Centred over the table window.
  EXPECT_EQ(c.rule.form.Left(), (1024 - 420) / 2);
  // The body drags the window; the close button keeps its design picture
  // (455 and 456 are not pictures of the set) and hides the window.
  c.rule.Label2->on_mouse_down(ui::button::kLeft, 0, 5, 5);
  EXPECT_TRUE(c.rule.form.MoveDragRequested());
  const auto design = c.rule.Image_close->GetPicture();
  ASSERT_NE(design, nullptr);
  c.rule.Image_close->on_mouse_move(0, 0, 1, 1);
  EXPECT_EQ(c.rule.Image_close->Tag(), "1");
  c.rule.form.on_mouse_move(0, 0, 100, 100);
  EXPECT_EQ(c.rule.Image_close->Tag(), "0");
  EXPECT_EQ(c.rule.Image_close->GetPicture(), design);
  c.rule.Image_close->on_click();
  EXPECT_FALSE(c.rule.form.Visible());
  EXPECT_TRUE(c.rule.form.Loaded());
}

}  // namespace
