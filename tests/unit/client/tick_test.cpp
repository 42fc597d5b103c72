// The main tick: order, thresholds, login writing, clocks, idle give-up and
// the connection watch.
#include "run/tick.h"

#include <gtest/gtest.h>

#include "session/hall.h"
#include "session/rings.h"
#include "support/msg_builders.h"
#include "support/test_client.h"

namespace {

using namespace testing_client;

// Starts connected and runs four ticks so the login is already written, then drops the sent bytes
// and posted lobby messages so each test sees only its own traffic.
class TickTest : public ::testing::Test {
 protected:
  // Connected and logged in: the login was written on the fourth tick.
  void SetUp() override {
    t.StartConnected();
    ASSERT_FALSE(t.Ticks(4).has_value());
    ASSERT_TRUE(c().g_bLoginSent);
    t.socket.TakeSent();
    t.lobby.posted.clear();
  }
  state::Client& c() { return t.c(); }
  // Hands bytes to the client as if from the peer, then Advance(0) delivers the arrival without
  // running a tick.
  void Receive(const std::vector<uint8_t>& bytes) {
    t.socket.PeerSend(bytes);
    ASSERT_FALSE(t.Advance(0).has_value());
  }
  TestClient t;
};

// Three Gold messages arrive in one burst; the gold values 1, 2 and 3 add up, so one message per
// tick gives 1, 3 and 6 after the empty first tick.
TEST_F(TickTest, ThreeWaitingMessagesAreDispatchedOnThreeConsecutiveTicks) {
  std::vector<uint8_t> burst;
  for (int i = 1; i <= 3; ++i) {
    auto b = Bytes(Gold(false, false, static_cast<uint64_t>(i)));
    burst.insert(burst.end(), b.begin(), b.end());
  }
  Receive(burst);
  // DataArrival reset the receive counter: the first take is two ticks on,
  // then one per tick while whole messages wait.
  ASSERT_FALSE(t.Ticks(1).has_value());
  EXPECT_EQ(c().userinfo[0].gold, 0);
  std::vector<double> seen;
  for (int i = 0; i < 3; ++i) {
    ASSERT_FALSE(t.Ticks(1).has_value());
    seen.push_back(c().userinfo[0].gold);
  }
  EXPECT_EQ(seen, (std::vector<double>{1, 3, 6}));
  // Counter 1 is back at 0 because no whole message is left.
  EXPECT_EQ(c().tickCount[1], 0);  // nothing left: next check two ticks later
}

// A queued 272-byte message is written on the next tick; on the tick after, the empty ring clears
// Send_Flag and the timer is running again.
TEST_F(TickTest, OneMessageQueuedGoesOutOnTheNextTickAndTimerRunsAgain) {
  Msg m = Make(24, 1);
  session::SendMsg(c(), m);
  ASSERT_FALSE(t.Ticks(1).has_value());
  EXPECT_EQ(t.socket.TakeSent().size(), 272u);
  ASSERT_FALSE(t.Ticks(1).has_value());
  EXPECT_FALSE(c().Send_Flag);  // the empty ring clears the flag
  EXPECT_TRUE(c().MainForm.TimerBong.Enabled());
}

// While the connection hangs, the lobby gets kHallReconnect on every fourth tick: after tick t it
// has t/4 codes, for example 1 after tick 7 and 3 after tick 12, and nothing is sent.
TEST(TickLogin, LobbyHearsTwentyTwoEveryFourthTickUntilConnectedThenLoginOnce) {
  TestClient t;
  t.socket.SetOutcome(platform::FakeSocket::Outcome::Hang);
  ASSERT_FALSE(t.Start().has_value());
  t.lobby.posted.clear();
  for (int tick = 1; tick <= 12; ++tick) {
    ASSERT_FALSE(t.Ticks(1).has_value());
    const size_t expected = static_cast<size_t>(tick / 4);
    EXPECT_EQ(t.HallCodes().size(), expected) << tick;
  }
  for (uint32_t code : t.HallCodes()) EXPECT_EQ(code, session::kHallReconnect);
  EXPECT_TRUE(t.socket.Sent().empty());

  // Once the connection is accepted, Advance(0) delivers the connect event; the next four ticks
  // post reconnect then query and write the login exactly once.
  t.socket.SetOutcome(platform::FakeSocket::Outcome::Accept);
  t.socket.Connect();
  ASSERT_FALSE(t.Advance(0).has_value());
  t.lobby.posted.clear();
  ASSERT_FALSE(t.Ticks(4).has_value());
  EXPECT_EQ(t.HallCodes(), (std::vector<uint32_t>{session::kHallReconnect, session::kHallQuery}));
  auto sent = t.socket.TakeSent();
  ASSERT_EQ(sent.size(), 272u);
  // Expected login: 18 at byte 3, 1 at byte 14, the account from byte 16, the password from byte
  // 32, every other byte zero.
  std::vector<uint8_t> login(272, 0);
  login[3] = 18;
  login[14] = 1;
  for (size_t i = 0; i < 5; ++i) login[16 + i] = static_cast<uint8_t>(std::string("alice")[i]);
  for (size_t i = 0; i < 6; ++i) login[32 + i] = static_cast<uint8_t>(std::string("secret")[i]);
  EXPECT_EQ(sent, login);
  EXPECT_TRUE(t.c().g_bLoginSent);
  EXPECT_TRUE(t.c().Disconnect_Flag);
  EXPECT_FALSE(t.c().Login_Flag);
  // Eight more ticks send nothing, so the login goes out only once.
  ASSERT_FALSE(t.Ticks(8).has_value());
  EXPECT_TRUE(t.socket.TakeSent().empty());
}

// With counter 6 at 0, each 20 ticks take one step off a clock of 7, showing 6 down to 0; the
// first value is green and the next red; one step after 0 the clock ends, resets to the play time
// of 15 and hides the controls.
TEST_F(TickTest, TurnClockCountsDownAndTimesOutOneStepAfterZero) {
  c().g_bSeated = true;
  c().Clock_Flag = true;
  c().tickCount[6] = 0;
  c().g_nClock = 7;
  c().g_nPlayTime = 15;
  c().g_bTurnActive = false;
  c().MainForm.Operation[0]->SetVisible(true);
  std::vector<std::string> shown;
  std::vector<uint32_t> colours;
  for (int step = 0; step < 7; ++step) {
    ASSERT_FALSE(t.Ticks(20).has_value());
    shown.push_back(c().MainForm.Number->Caption());
    colours.push_back(c().MainForm.Number->ForeColor());
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"6", "5", "4", "3", "2", "1", "0"}));
  EXPECT_EQ(colours[0], run::kClockGreen);
  EXPECT_EQ(colours[1], run::kClockRed);
  EXPECT_TRUE(c().Clock_Flag);
  ASSERT_FALSE(t.Ticks(20).has_value());
  EXPECT_FALSE(c().Clock_Flag);
  EXPECT_EQ(c().g_nClock, 15);
  EXPECT_FALSE(c().MainForm.Operation[0]->Visible());
  EXPECT_FALSE(c().MainForm.Number->Visible());
}

// With a limit of 2 and the player following rather than leading, each round times out once; the
// second timeout puts the client away with the boss key on, minimised, and posts one SC_MINIMIZE
// to the lobby.
TEST_F(TickTest, TwoTimeoutsInARowWhileFollowingPutTheTableAway) {
  c().g_bSeated = true;
  c().g_nTimeoutLimit = 2;
  c().g_nPlayTime = 0;
  for (int round = 1; round <= 2; ++round) {
    c().g_bTurnActive = true;
    c().g_bLeading = false;
    c().Clock_Flag = true;
    c().g_nClock = 0;
    c().tickCount[6] = 0;
    t.lobby.posted.clear();
    ASSERT_FALSE(t.Ticks(20).has_value());
    EXPECT_EQ(c().g_nTimeouts, round);  // the pass press does not lose the count
  }
  EXPECT_TRUE(c().g_bAway);
  EXPECT_TRUE(c().g_bBossKey);
  EXPECT_TRUE(c().MainForm.form.Minimized());
  EXPECT_EQ(t.HallCommands(), std::vector<uint32_t>{platform::SC_MINIMIZE});
}

TEST_F(TickTest, RaisedCardsAreLoweredAtTimeOut) {
  c().g_bSeated = true;
  c().g_bTurnActive = true;
  c().g_bLeading = true;
  c().Clock_Flag = true;
  c().g_nClock = 0;
  // A player away by key still times out, but the timeout is not added to g_nTimeouts.
  c().g_bAwayByKey = true;  // not counted
  c().MainForm.cardImage[0][3]->SetTop(c().g_CardTop - 20);
  ASSERT_FALSE(t.Ticks(20).has_value());
  EXPECT_EQ(c().MainForm.cardImage[0][3]->Top(), c().g_CardTop);
  EXPECT_EQ(c().g_nTimeouts, 0);
}

// The call clock shows 4 down to 0 in red over five 20-tick steps; the next step ends it and hides
// the call button.
TEST_F(TickTest, CallClockDeclinesOneSecondAfterShowingZero) {
  c().g_bSeated = true;
  c().g_bCallClock = true;
  c().g_nClock = 5;
  c().session.callClockLast = t.loop->TimeOfDay();
  c().MainForm.jiaoPai[1]->SetVisible(true);
  std::vector<std::string> shown;
  for (int s = 0; s < 5; ++s) {
    ASSERT_FALSE(t.Ticks(20).has_value());
    shown.push_back(c().MainForm.Number->Caption());
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"4", "3", "2", "1", "0"}));
  EXPECT_EQ(c().MainForm.Number->ForeColor(), run::kClockRed);
  EXPECT_TRUE(c().g_bCallClock);
  ASSERT_FALSE(t.Ticks(20).has_value());
  EXPECT_FALSE(c().g_bCallClock);
  EXPECT_FALSE(c().MainForm.jiaoPai[1]->Visible());
}

// Seat 4 sits with the ready clock at 1; the first 20 ticks show 0, and a later expiry must keep
// the ring contents while queuing the ready message.
TEST_F(TickTest, ReadyClockExpiryKeepsWhatTheRingsHoldAndQueuesTheReadyMessage) {
  c().g_bSeated = true;
  c().custom[0].seat = 4;
  c().Ready_Flag = true;
  c().tickCount[7] = 0;
  c().g_nClock = 1;
  c().g_bTableCleared = false;
  ASSERT_FALSE(t.Ticks(20).has_value());
  EXPECT_EQ(c().MainForm.Number->Caption(), "0");
  // A message received and one queued when the clock runs out: the table's
  // reset must lose neither.
  Msg keepAlive = Make(24, 4);
  session::SendMsg(c(), keepAlive);
  // Clearing the flag stops the tick from writing the queued message before the expiry.
  c().Send_Flag = false;  // keep it in the ring until the expiry
  Receive(Bytes(Gold(false, false, 1)));
  c().Recv_Flag = false;
  ASSERT_FALSE(t.Ticks(19).has_value());
  ASSERT_FALSE(t.Ticks(1).has_value());
  EXPECT_TRUE(c().g_bTableCleared);
  EXPECT_FALSE(c().Ready_Flag);
  // The received message is still held, one 272-byte slot.
  EXPECT_EQ(session::RecvHeld(c()), 272);
  ASSERT_EQ(session::SendHeld(c()), 2 * 272);
  EXPECT_EQ(c().session.SendBuf[3], 24);  // queued first, sent first
  // The ready message comes second, with type 16 at byte 3, the seat at byte 6 and 1 at byte 15.
  EXPECT_EQ(c().session.SendBuf[272 + 3], 16);
  EXPECT_EQ(c().session.SendBuf[272 + 6], 4);
  EXPECT_EQ(c().session.SendBuf[272 + 15], 1);
}

// Receive checks run every second tick: 9998 ticks make 4999 checks, and the 5000th gives up the
// session, leaves the table, restores the lobby once and closes the socket.
TEST_F(TickTest, IdleSessionIsGivenUpAfter5000ReceiveChecks) {
  c().g_bInGame = true;
  c().Recv_Flag = true;
  // A check every second tick.
  ASSERT_FALSE(t.Ticks(2 * 4999).has_value());
  EXPECT_EQ(c().g_nIdleTicks, 4999);
  EXPECT_TRUE(c().g_bInGame);
  t.lobby.posted.clear();
  ASSERT_FALSE(t.Ticks(2).has_value());
  EXPECT_EQ(c().g_nIdleTicks, 0);
  EXPECT_FALSE(c().g_bInGame);
  EXPECT_EQ(c().MainForm.Sysmsg[0]->Items(), std::vector<std::string>{});  // LeaveTable clears the lines
  EXPECT_TRUE(c().MainForm.form.Minimized());
  EXPECT_EQ(t.HallCommands(), std::vector<uint32_t>{platform::SC_RESTORE});
  EXPECT_EQ(t.socket.State(), platform::kSockClosed);
  // After giving up, the timer and Recv_Flag must not both be on.
  EXPECT_FALSE(c().MainForm.TimerBong.Enabled() && c().Recv_Flag);
}

// The same give-up with no lobby window makes Ticks end with exit code 0.
TEST_F(TickTest, IdleGiveUpWithTheLobbyGoneEndsTheProgram) {
  c().g_bInGame = true;
  c().Recv_Flag = true;
  c().g_nIdleTicks = 4999;
  t.lobby.windows.clear();
  EXPECT_EQ(t.Ticks(2), 0);
}

// A closed peer with reconnect allowed unseats the player, clears Disconnect_Flag and loads the
// reconnect dialog hidden at opacity 200.
TEST_F(TickTest, LostConnectionLoadsTheReconnectDialogHidden) {
  c().g_bSeated = true;
  c().g_bCanReconnect = true;
  t.socket.PeerClose();
  ASSERT_FALSE(t.Ticks(2).has_value());
  EXPECT_FALSE(c().g_bSeated);
  EXPECT_FALSE(c().Disconnect_Flag);
  EXPECT_TRUE(c().frmReconnect.form.Loaded());
  EXPECT_FALSE(c().frmReconnect.form.Visible());
  EXPECT_EQ(c().frmReconnect.form.Opacity(), 200);
}

// A reset peer without reconnect leaves the player seated and the flag set; once the lobby is gone
// the next two ticks end with 0.
TEST_F(TickTest, LostConnectionWithoutReconnectKeepsWatching) {
  c().g_bSeated = true;
  c().g_bCanReconnect = false;
  t.socket.PeerReset();
  ASSERT_FALSE(t.Ticks(6).has_value());
  EXPECT_TRUE(c().g_bSeated);
  EXPECT_TRUE(c().Disconnect_Flag);
  EXPECT_FALSE(c().frmReconnect.form.Loaded());
  t.lobby.windows.clear();
  EXPECT_EQ(t.Ticks(2), 0);
}

// Counter 6 starts at 32760; twenty ticks would reach 32780, so it stops at 32767 instead of
// overflowing.
TEST_F(TickTest, CountersOfActivitiesThatCannotRunStopAtTheTop) {
  c().Clock_Flag = true;  // but not seated: the turn clock never runs
  c().g_bSeated = false;
  c().tickCount[6] = 32760;
  ASSERT_FALSE(t.Ticks(20).has_value());
  EXPECT_EQ(c().tickCount[6], INT16_MAX);
}

// With a blink count of 3, samples every 8 ticks show 152, 153, 152 and then stay on 152 as the
// blink ends.
TEST_F(TickTest, BlinkAlternatesThePictureAndEndsOnTheNormalOne) {
  c().Blink_Flag = true;
  c().tickCount[3] = 0;
  c().tableUi.g_nBlinkCount = 3;
  std::vector<int> ids;
  for (int i = 0; i < 4; ++i) {
    ASSERT_FALSE(t.Ticks(8).has_value());
    ids.push_back(c().MainForm.AnNiu[1]->PictureId());
  }
  EXPECT_EQ(ids, (std::vector<int>{152, 153, 152, 152}));
  EXPECT_FALSE(c().Blink_Flag);
}

}  // namespace
