// The table's window procedure for the lobby's messages, SendLeave, the web
// views, the frame buttons and the restore handler.
#include "dialogs/window_services.h"

#include <gtest/gtest.h>

#include "protocol/dispatch.h"
#include "session/hall.h"
#include "support/msg_builders.h"
#include "support/test_client.h"
#include "table/frame.h"

namespace {

using namespace testing_client;

// Each test starts from a client that is connected, has written its login and has had no reply
// yet. The sent bytes and lobby posts are drained, so assertions see only the test's own traffic.
class WndProcTest : public ::testing::Test {
 protected:
  void SetUp() override {
    t.StartConnected();
    // An empty result from Ticks means the program did not end during those four ticks.
    ASSERT_FALSE(t.Ticks(4).has_value());  // login written, awaiting its reply
    t.socket.TakeSent();
    t.lobby.posted.clear();
  }
  state::Client& c() { return t.c(); }
  // The lobby posts a message to the table's window.
  std::optional<int> FromLobby(uint32_t code) {
    // Deliver must find a lobby window named "Tarnel" to post to. Advance(0) then runs the posted
    // message, and an empty result means the program kept running.
    EXPECT_TRUE(t.lobby.Deliver("Tarnel", {code, 0, 0}));
    return t.Advance(0);
  }
  void Seat() {
    // A login reply, then a Player record whose ownSeat equals its seat, puts the client at seat
    // 2. The clearing afterwards hides the seating traffic from the tests.
    protocol::Dispatch(c(), LoginReply(1));
    protocol::Dispatch(c(), Player{.ownSeat = 2, .seat = 2}.Build());
    t.socket.TakeSent();
    t.lobby.posted.clear();
  }
  TestClient t;
};

// Before the login is answered, a query gets kHallLoginSent back and leaves the socket and the
// TimerBong timer as they were.
TEST_F(WndProcTest, QueryWhileLoginUnansweredIsAnswered1126AndChangesNothing) {
  ASSERT_FALSE(FromLobby(session::kHallQuery).has_value());
  EXPECT_EQ(t.HallCodes(), std::vector<uint32_t>{session::kHallLoginSent});
  EXPECT_EQ(t.socket.State(), platform::kSockConnected);
  EXPECT_TRUE(c().MainForm.TimerBong.Enabled());
}

// While g_bInGame holds, both kHallQuery and kHallInGame are answered with kHallInGame, and the
// socket stays open.
TEST_F(WndProcTest, QueryInGameAnswers1125AndTheTableStays) {
  Seat();
  c().g_bInGame = true;
  ASSERT_FALSE(FromLobby(session::kHallQuery).has_value());
  EXPECT_EQ(t.HallCodes(), std::vector<uint32_t>{session::kHallInGame});
  EXPECT_EQ(t.socket.State(), platform::kSockConnected);
  ASSERT_FALSE(FromLobby(session::kHallInGame).has_value());
  EXPECT_EQ(t.HallCodes(), (std::vector<uint32_t>{session::kHallInGame, session::kHallInGame}));
}

// A seated client that is not in a game leaves on a query. It writes one leave message, closes the
// socket, stops the timer, turns off g_bCanReconnect, minimizes the window and clears the names.
TEST_F(WndProcTest, QueryOtherwiseLeavesTheTableAndAnswers1024) {
  Seat();
  ASSERT_FALSE(FromLobby(session::kHallQuery).has_value());
  EXPECT_EQ(t.HallCodes(), std::vector<uint32_t>{session::kHallLeft});
  // The leave message went out directly, without the token.
  auto sent = t.socket.TakeSent();
  // One 272-byte message: byte 3 is type 16, byte 6 is the own seat 2, and byte 15 is 0.
  ASSERT_EQ(sent.size(), 272u);
  EXPECT_EQ(sent[3], 16);
  EXPECT_EQ(sent[6], 2);
  EXPECT_EQ(sent[15], 0);
  EXPECT_EQ(t.socket.State(), platform::kSockClosed);
  EXPECT_FALSE(c().MainForm.TimerBong.Enabled());
  EXPECT_FALSE(c().g_bCanReconnect);
  EXPECT_TRUE(c().MainForm.form.Minimized());
  EXPECT_EQ(c().custom[0].name, "");
  EXPECT_EQ(c().MainForm.Nid[0]->Caption(), "");
}

// Outside a game, kHallInGame is answered with kHallLeft, but unlike kHallQuery it does not leave
// the table.
TEST_F(WndProcTest, QueryAfterTheGameAnswers1024ToThe1125Query) {
  Seat();
  ASSERT_FALSE(FromLobby(session::kHallInGame).has_value());
  EXPECT_EQ(t.HallCodes(), std::vector<uint32_t>{session::kHallLeft});
  EXPECT_EQ(t.socket.State(), platform::kSockConnected);  // 1125 only answers
}

// kHallLeft is an order. The client sends its leave message and closes the socket, but posts
// nothing back to the lobby.
TEST_F(WndProcTest, LeaveOrderLeavesWithoutTellingTheLobby) {
  Seat();
  ASSERT_FALSE(FromLobby(session::kHallLeft).has_value());
  EXPECT_TRUE(t.HallCodes().empty());
  EXPECT_EQ(t.socket.State(), platform::kSockClosed);
  EXPECT_EQ(t.socket.TakeSent().size(), 272u);
}

// PeerReset drops the connection first, so the reconnect order must open a second connection. It
// also resets start button 2 to state 0 and picture 154 and hides Time_Img.
TEST_F(WndProcTest, ReconnectOrderReconnectsAndResetsTheStartButton) {
  Seat();
  c().MainForm.Time_Img->SetVisible(true);
  c().g_AnNiuState[2] = 1;
  t.socket.PeerReset();
  ASSERT_FALSE(FromLobby(session::kHallReconnect).has_value());
  EXPECT_EQ(t.socket.connects.size(), 2u);
  EXPECT_TRUE(c().Login_Flag);
  EXPECT_TRUE(c().MainForm.TimerBong.Enabled());
  EXPECT_EQ(c().g_AnNiuState[2], 0);
  EXPECT_EQ(c().MainForm.AnNiu[2]->PictureId(), 154);
  EXPECT_FALSE(c().MainForm.Time_Img->Visible());
  // One more turn of the loop is needed before the new socket reports itself connected.
  ASSERT_FALSE(t.Advance(0).has_value());
  EXPECT_EQ(t.socket.State(), platform::kSockConnected);
}

// With no lobby window to post to, neither query is answered, the table stays and the program does
// not end.
TEST_F(WndProcTest, WithoutALobbyQueriesGoUnansweredAndTheTableStays) {
  Seat();
  t.lobby.windows.clear();
  ASSERT_FALSE(FromLobby(session::kHallQuery).has_value());
  ASSERT_FALSE(FromLobby(session::kHallInGame).has_value());
  EXPECT_TRUE(t.lobby.posted.empty());
  EXPECT_EQ(t.socket.State(), platform::kSockConnected);
  EXPECT_FALSE(t.ended.has_value());
}

// TableWndProc returns true only for the lobby codes it handles, so code 5 falls through.
TEST_F(WndProcTest, OtherMessagesAreNotTheTables) {
  EXPECT_FALSE(dialogs::TableWndProc(c(), {5, 0, 0}));
  EXPECT_TRUE(dialogs::TableWndProc(c(), {session::kHallQuery, 0, 0}));
}

// SendLeave blocks while the loop's tick count moves on by 400 ticks, or by 800 when
// g_bReconnected is set.
TEST_F(WndProcTest, SendLeaveWaitsLongerAfterAReconnection) {
  Seat();
  for (bool reconnected : {false, true}) {
    c().g_bReconnected = reconnected;
    const int64_t before = t.loop->TickCount();
    ASSERT_FALSE(t.Catch([&] { dialogs::SendLeave(c()); }).has_value());
    EXPECT_EQ(t.loop->TickCount() - before, reconnected ? 800 : 400);
  }
}

// A file URL is never navigated and hides the view. From then on, even an https URL leaves it
// hidden.
TEST_F(WndProcTest, AdvertisementViewOpensOnlyWebPagesAndStaysHiddenAfterAnError) {
  auto* view = c().MainForm.WebBrowser1;
  protocol::Dispatch(c(), LoginReply(1, 10, "file:///etc/passwd"));
  EXPECT_FALSE(view->Visible());
  EXPECT_TRUE(view->Navigations().empty());
  protocol::Dispatch(c(), LoginReply(1, 10, "https://ads.example/p"));
  EXPECT_FALSE(view->Visible());  // hidden for good
  EXPECT_TRUE(view->Navigations().empty());

  // A second client is needed because the first view stays hidden for good.
  TestClient u;
  u.StartConnected();
  auto* v = u.c().MainForm.WebBrowser1;
  protocol::Dispatch(u.c(), LoginReply(1, 10, "http://ads.example/p"));
  ASSERT_TRUE(v->Visible());
  v->CompleteNavigation();
  // Once its page has loaded, the view is placed 2 to the right of Bird's left edge.
  EXPECT_EQ(v->Left(), u.c().MainForm.Bird->Left() + 2);
  EXPECT_TRUE(v->Visible());
  v->Navigate("http://ads.example/next");
  // A failed navigation hides the view, and later login replies do not bring it back.
  v->FailNavigation(404);
  EXPECT_FALSE(v->Visible());
  protocol::Dispatch(u.c(), LoginReply(1, 10, "http://ads.example/p"));
  EXPECT_FALSE(v->Visible());
}

// F1 on the canvas marks the player away and by key, zeroes the play time and minimizes the
// window. Restoring clears those flags, sets the play time to 10 and zeroes the timeouts.
TEST_F(WndProcTest, BossKeyThenRestoreEndsTheAwayState) {
  Seat();
  t.lobby.posted.clear();
  table::Pic1_KeyDown(c(), platform::ui::key::kF1);
  EXPECT_TRUE(c().g_bAway);
  EXPECT_TRUE(c().g_bAwayByKey);
  EXPECT_EQ(c().g_nPlayTime, 0);
  EXPECT_TRUE(c().MainForm.form.Minimized());
  c().g_nTimeouts = 1;
  c().MainForm.form.SetWindowState(platform::ui::WindowState::Normal);
  EXPECT_FALSE(c().g_bAway);
  EXPECT_FALSE(c().g_bBossKey);
  EXPECT_FALSE(c().g_bAwayByKey);
  EXPECT_EQ(c().g_nPlayTime, 10);
  EXPECT_EQ(c().g_nTimeouts, 0);
  // The lobby is expected to have received SC_MINIMIZE twice by the time the window is restored.
  EXPECT_EQ(t.HallCommands(), (std::vector<uint32_t>{platform::SC_MINIMIZE, platform::SC_MINIMIZE}));
  // Restoring with the lobby gone ends the program.
  c().MainForm.form.SetWindowState(platform::ui::WindowState::Minimized);
  t.lobby.windows.clear();
  // Catch returning 0 means the program ended with exit code 0 when the restore found no lobby
  // window.
  EXPECT_EQ(t.Catch([&] { c().MainForm.form.SetWindowState(platform::ui::WindowState::Normal); }), 0);
}

// ImgClose[0] copies the picture of ImgClose[2] on hover, [3] while pressed and [1] once the mouse
// moves elsewhere on the form. Its click toggles the exit dialog, and pressing on LbMove asks for
// a window drag.
TEST(Frame, ButtonsShowHoverPressedAndNormalPictures) {
  TestClient t({1280, 1024});
  ASSERT_FALSE(t.Start().has_value());
  table::MainForm& f = t.c().MainForm;
  auto* close = f.ImgClose[0];
  ASSERT_TRUE(close->on_mouse_move);
  close->on_mouse_move(0, 0, 1, 1);
  EXPECT_EQ(close->GetPicture(), f.ImgClose[2]->GetPicture());
  close->on_mouse_down(1, 0, 1, 1);
  EXPECT_EQ(close->GetPicture(), f.ImgClose[3]->GetPicture());
  close->on_mouse_up(1, 0, 1, 1);
  EXPECT_EQ(close->GetPicture(), f.ImgClose[2]->GetPicture());
  f.form.on_mouse_move(0, 0, 500, 500);
  EXPECT_EQ(close->GetPicture(), f.ImgClose[1]->GetPicture());
  EXPECT_EQ(f.ImgMin[0]->GetPicture(), f.ImgMin[1]->GetPicture());
  close->on_click();
  EXPECT_TRUE(t.c().frmExit.form.Visible());
  close->on_click();
  EXPECT_FALSE(t.c().frmExit.form.Visible());
  f.ImgMin[0]->on_click();
  EXPECT_TRUE(f.form.Minimized());
  f.LbMove->on_mouse_down(1, 0, 3, 3);
  EXPECT_TRUE(f.form.MoveDragRequested());
}

}  // namespace
