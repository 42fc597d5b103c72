// The exit dialog (pictures by game state, hover pictures, stay, leave with
// and without a lobby window) and the notice dialog (its one entry point,
// stay then start, back to the lobby).
#include "dialogs/exit_dialogs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "seated_table.h"
#include "session/hall.h"
#include "table/play.h"

namespace {

using namespace testing_client;
namespace ui = platform::ui;

// Dialog-button pictures: leave 170/171, stay 172/173 (normal/hover).
constexpr int kLeave = 170, kLeaveHover = 171, kStay = 172, kStayHover = 173;

TEST(ExitDialog, MessagePictureByGameStateAndSpectator) {
  struct Case {
    const char* name;
    bool inGame, watch;
    bool warning;
  };
  const Case cases[] = {
      {"between games", false, false, false},
      {"a player in a game", true, false, true},
      {"a spectator in a game", true, true, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    SeatedTable s;
    state::Client& c = s.c();
    c.g_bInGame = k.inGame;
    c.g_bWatch = k.watch;
    c.MainForm.AnNiu[8]->on_click();
    ASSERT_TRUE(c.frmExit.form.Visible());
    EXPECT_EQ(c.frmExit.Image_exit2->Visible(), k.warning);
    EXPECT_EQ(c.frmExit.Image_exit1->Visible(), !k.warning);
    EXPECT_NE(c.frmExit.form.GetPicture(), nullptr);
    EXPECT_EQ(c.frmExit.pbCloseMe->PictureId(), kLeave);
    EXPECT_EQ(c.frmExit.pbCancel->PictureId(), kStay);
    // Centred over the table window.
    EXPECT_EQ(c.frmExit.form.Left(), (1024 - 300) / 2);
    EXPECT_EQ(c.frmExit.form.Top(), (768 - 150) / 2);
  }
  SeatedTable s;
  s.c().g_bShuffleAnim = true;  // the seat-change page shows through
  s.c().MainForm.AnNiu[8]->on_click();
  EXPECT_EQ(s.c().frmExit.form.GetPicture(), nullptr);
}

TEST(ExitDialog, HoverPicturesStayUntilTheBackgroundAndStayUnloads) {
  SeatedTable s;
  state::Client& c = s.c();
  auto& d = c.frmExit;
  c.MainForm.AnNiu[8]->on_click();
  d.pbCloseMe->on_mouse_move(0, 0, 1, 1);
  d.pbCancel->on_mouse_move(0, 0, 1, 1);
  EXPECT_EQ(d.pbCloseMe->Tag(), "1");
  EXPECT_EQ(d.pbCloseMe->PictureId(), kLeaveHover);
  EXPECT_EQ(d.pbCancel->PictureId(), kStayHover);
  d.form.on_mouse_move(0, 0, 5, 5);
  EXPECT_EQ(d.pbCloseMe->Tag(), "0");
  EXPECT_EQ(d.pbCloseMe->PictureId(), kLeave);
  EXPECT_EQ(d.pbCancel->Tag(), "0");
  EXPECT_EQ(d.pbCancel->PictureId(), kStay);
  d.pbCancel->on_click();
  EXPECT_FALSE(d.form.Loaded());
  EXPECT_EQ(s.t.socket.State(), platform::kSockConnected);
}

TEST(ExitDialog, LeavingTellsTheServerAndHandsBackToTheLobby) {
  for (bool lobby : {true, false}) {
    SCOPED_TRACE(lobby ? "with the lobby" : "without a lobby");
    SeatedTable s;
    state::Client& c = s.c();
    auto& plugin = s.Plugin();
    // A settled game's record and a pressed start button.
    const std::string records = s.t.folder.Path() + "/info.qm";
    std::ofstream(records) << "[1]\r\nx=1\r\n";
    c.results.g_nGameCount = 1;
    c.tableUi.g_bFirstStart = false;
    c.g_AnNiuState[2] = 0;
    c.MainForm.AnNiu[2]->on_click();
    EXPECT_EQ(c.MainForm.AnNiu[2]->PictureId(), 156);  // second look
    s.t.Ticks(2);                                      // the start message goes out
    ASSERT_EQ(s.Sent().size(), 1u);
    if (!lobby) s.t.lobby.windows.clear();
    c.MainForm.AnNiu[8]->on_click();
    const int64_t before = s.t.loop->TickCount();
    const auto ended = s.t.Catch([&] { c.frmExit.pbCloseMe->on_click(); });
    EXPECT_EQ(ended.has_value(), !lobby);
    // The leave message went straight to the socket: type 16, own seat,
    // byte 15 = 0.
    const auto sent = s.Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0][3], 16);
    EXPECT_EQ(sent[0][6], 2);
    EXPECT_EQ(sent[0][15], 0);
    EXPECT_EQ(s.t.socket.State(), platform::kSockClosed);
    // The plug-in took its props back 0.25 s before the leave (0.4 s).
    ASSERT_GE(plugin.calls.size(), 2u);
    EXPECT_EQ(plugin.calls[plugin.calls.size() - 2], "UpdataMyProp(0)");
    EXPECT_EQ(plugin.calls.back(), "InitExit(0)");
    EXPECT_GE(s.t.loop->TickCount() - before, 650);
    EXPECT_FALSE(std::filesystem::exists(records));
    EXPECT_EQ(c.MainForm.AnNiu[2]->PictureId(), 154);  // first look again
    EXPECT_EQ(c.results.g_nGameCount, 0);
    EXPECT_TRUE(c.userinfo[1].nickname.empty());
    EXPECT_TRUE(c.MainForm.form.Minimized());
    EXPECT_FALSE(c.frmExit.form.Loaded());
    if (lobby) {
      EXPECT_EQ(s.t.HallCommands().back(), platform::SC_RESTORE);
    }
  }
}

TEST(NoticeDialog, OneEntryPointForEveryCaller) {
  SeatedTable s;
  state::Client& c = s.c();
  // The server's notice (type 22) and the removal for lack of gold (type 16,
  // byte 15 = 3, the own seat removed) both show it semi-transparent,
  // centred and topmost.
  Msg notice = Make(22, 2);
  PutGbk(notice, 16, 200, "服务器维护，请稍后再来");
  protocol::Dispatch(c, notice);
  auto& d = c.frmOtherExit;
  ASSERT_TRUE(d.form.Visible());
  EXPECT_EQ(d.Label1->Caption(), "服务器维护，请稍后再来");
  EXPECT_EQ(d.form.Opacity(), 200);
  EXPECT_TRUE(d.form.Topmost());
  EXPECT_EQ(d.form.Left(), (1024 - 320) / 2);
  EXPECT_EQ(d.imgOK->PictureId(), kLeave);
  EXPECT_EQ(d.imgCancel->PictureId(), kStay);
  d.form.Unload();

  SeatedTable r;
  Msg removal = Make(16, 2);
  removal[15] = 3;
  removal[6] = 2;
  protocol::Dispatch(r.c(), removal);
  r.t.Advance(5000);
  EXPECT_TRUE(r.c().frmOtherExit.form.Visible());
  EXPECT_EQ(r.c().frmOtherExit.form.Opacity(), 200);
  EXPECT_EQ(r.c().frmOtherExit.Label1->Caption(), "您的金币不够，请领取低保或充值后继续游戏！");
}

TEST(NoticeDialog, StayingThenStartLeadsBackToTheLobby) {
  SeatedTable s;
  state::Client& c = s.c();
  auto& plugin = s.Plugin();
  dialogs::ShowOtherExit(c, "网络已断开,请退出大厅重新登陆游戏");
  c.frmOtherExit.imgCancel->on_click();
  EXPECT_FALSE(c.frmOtherExit.form.Loaded());
  EXPECT_TRUE(c.g_bQuit);
  EXPECT_EQ(plugin.calls, std::vector<std::string>{"InitExit(0)"});  // shut down all the same
  EXPECT_FALSE(c.MainForm.form.Minimized());
  s.Sent();
  c.MainForm.AnNiu[2]->on_click();
  EXPECT_TRUE(s.Sent().empty());  // no start message
  EXPECT_TRUE(c.MainForm.form.Minimized());
  EXPECT_EQ(s.t.HallCommands().back(), platform::SC_RESTORE);
  EXPECT_EQ(s.t.socket.State(), platform::kSockClosed);
}

TEST(NoticeDialog, BackToTheLobbyLeavesOrEndsWithoutALobby) {
  for (bool lobby : {true, false}) {
    SCOPED_TRACE(lobby ? "with the lobby" : "without a lobby");
    SeatedTable s;
    state::Client& c = s.c();
    dialogs::ShowOtherExit(c, "x");
    if (!lobby) s.t.lobby.windows.clear();
    const auto ended = s.t.Catch([&] { c.frmOtherExit.imgOK->on_click(); });
    EXPECT_EQ(ended.has_value(), !lobby);
    EXPECT_FALSE(c.frmOtherExit.form.Loaded());
    EXPECT_EQ(s.t.socket.State(), platform::kSockClosed);
    EXPECT_TRUE(c.MainForm.form.Minimized());
    if (lobby) {
      EXPECT_EQ(s.t.HallCommands().back(), platform::SC_RESTORE);
    }
  }
}

}  // namespace
