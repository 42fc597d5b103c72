// Keep-alive, the connection watch and the reconnect dialog on the virtual
// clock: when each keep-alive goes out, when each reconnect attempt is made,
// the reconnect message byte for byte, the 21 failed attempts, cancel, and
// the server's reconnect reply both ways.
#include "session/reconnect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "protocol/dispatch.h"
#include "session/hall.h"
#include "session/rings.h"
#include "support/msg_builders.h"
#include "support/play_builders.h"
#include "support/scripted_prop_plugin.h"
#include "support/test_client.h"

namespace {

using namespace testing_client;

// Logged in at seat 1 with token AB CD; game 384 dealt.
class ReconnectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    t.StartConnected();
    ASSERT_FALSE(t.Ticks(4).has_value());
    Msg reply = LoginReply(1);
    PutToken(reply, 0xAB, 0xCD);
    protocol::Dispatch(c(), reply);
    Msg me = Player{.ownSeat = 1, .seat = 1}.Build();
    PutToken(me, 0xAB, 0xCD);
    protocol::Dispatch(c(), me);
    t.socket.TakeSent();
    t.lobby.posted.clear();
  }
  state::Client& c() { return t.c(); }
  std::vector<Msg> Written() {
    std::vector<uint8_t> bytes = t.socket.TakeSent();
    std::vector<Msg> out;
    for (size_t i = 0; i + protocol::kMsgLen <= bytes.size(); i += protocol::kMsgLen) {
      Msg m{};
      std::copy_n(bytes.begin() + static_cast<long>(i), protocol::kMsgLen, m.begin());
      out.push_back(m);
    }
    return out;
  }
  int CountType(const std::vector<Msg>& msgs, uint8_t type) {
    return static_cast<int>(
        std::count_if(msgs.begin(), msgs.end(), [&](const Msg& m) { return m[3] == type; }));
  }
  // The connection breaks; the watch notices it within two ticks.
  void LoseConnection() {
    t.socket.SetOutcome(platform::FakeSocket::Outcome::Refuse);
    t.socket.PeerReset();
    ASSERT_FALSE(t.Ticks(2).has_value());
    ASSERT_TRUE(c().frmReconnect.form.Loaded());
    connectsAtLoss = t.socket.connects.size();
  }
  size_t Attempts() const { return t.socket.connects.size() - connectsAtLoss; }
  TestClient t;
  size_t connectsAtLoss = 0;
};

TEST_F(ReconnectTest, KeepAliveEveryFiveSecondsBetweenGamesOnly) {
  // After the login reply: one every 5 s, with the own seat and the token.
  ASSERT_FALSE(t.Advance(4999).has_value());
  EXPECT_EQ(CountType(Written(), 24), 0);
  ASSERT_FALSE(t.Advance(1).has_value());
  ASSERT_FALSE(t.Ticks(1).has_value());
  std::vector<Msg> sent = Written();
  ASSERT_EQ(CountType(sent, 24), 1);
  const Msg& ka = *std::find_if(sent.begin(), sent.end(), [](const Msg& m) { return m[3] == 24; });
  EXPECT_EQ(ka[6], 1);
  EXPECT_EQ(ka[260], 0xAB);
  EXPECT_EQ(ka[261], 0xCD);
  ASSERT_FALSE(t.Advance(10000).has_value());
  EXPECT_EQ(CountType(Written(), 24), 2);

  // A game starts: no keep-alive while it runs.
  Msg deal = DealCard(kHand[0], 384);
  PutToken(deal, 0xAB, 0xCD);
  protocol::Dispatch(c(), deal);
  EXPECT_FALSE(c().MainForm.TimerKeepAlive.Enabled());
  ASSERT_FALSE(t.Advance(20000).has_value());
  EXPECT_EQ(CountType(Written(), 24), 0);

  // A player leaves: keep-alive again until the next game.
  Msg left = PlayerLeft("nobody");
  PutToken(left, 0xAB, 0xCD);
  protocol::Dispatch(c(), left);
  ASSERT_FALSE(t.Advance(15000).has_value());
  EXPECT_EQ(CountType(Written(), 24), 3);
}

TEST_F(ReconnectTest, AttemptsEveryThreeSecondsWithTheReconnectMessageAndTheDialogNeverShows) {
  Msg deal = DealCard(kHand[0], 384);
  PutToken(deal, 0xAB, 0xCD);
  protocol::Dispatch(c(), deal);
  // Half a message of the old connection waits in the ring.
  t.socket.PeerSend(std::vector<uint8_t>(100, 7));
  ASSERT_FALSE(t.Advance(0).has_value());
  LoseConnection();
  EXPECT_FALSE(c().g_bSeated);
  EXPECT_FALSE(c().frmReconnect.form.Visible());
  EXPECT_EQ(c().frmReconnect.form.Opacity(), 200);
  EXPECT_EQ(c().frmReconnect.pbReconnect->Width(), 65);
  EXPECT_EQ(c().frmReconnect.pbCancel->Height(), 30);
  // The countdown starts at 0: it ends on its first tick and hides the dialog.
  ASSERT_FALSE(t.Advance(1).has_value());
  EXPECT_EQ(c().frmReconnect.lbTime->Caption(), "0 秒后自动重连");
  EXPECT_TRUE(c().frmReconnect.TimerCount.Enabled());
  EXPECT_FALSE(c().frmReconnect.TimerReconnect.Enabled());

  // First attempt one TimerCount period after the loss was noticed.
  ASSERT_FALSE(t.Advance(2998).has_value());
  EXPECT_EQ(Attempts(), 0u);
  ASSERT_FALSE(t.Advance(2).has_value());
  EXPECT_EQ(Attempts(), 1u);
  EXPECT_EQ(t.socket.connects.back(), (std::pair<std::string, int>{"127.0.0.1", 6000}));
  EXPECT_EQ(c().MainForm.Sysmsg[0]->Items(), std::vector<std::string>{"正在重新连接服务器..."});
  EXPECT_EQ(c().MainForm.Sysmsg[1]->ListCount(), 0);
  EXPECT_EQ(session::RecvHeld(c()), 0);
  const Msg& m = c().session.LoginMsg;
  EXPECT_EQ(m[3], 28);
  EXPECT_EQ(m[14], 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&m[16])), "alice");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&m[32])), "secret");
  EXPECT_EQ((std::vector<uint8_t>{m[260], m[261]}), (std::vector<uint8_t>{0xAB, 0xCD}));
  EXPECT_EQ((std::vector<uint8_t>{m[268], m[269], m[270], m[271]}), (std::vector<uint8_t>{0x80, 0x01, 0, 0}));
  for (int i = 2; i <= 5; ++i) {
    ASSERT_FALSE(t.Advance(3000).has_value());
    EXPECT_EQ(Attempts(), static_cast<size_t>(i));
  }
  EXPECT_FALSE(c().frmReconnect.form.Visible());

  // Attempt 6 connects: the main tick writes the reconnect message once, the
  // next TimerCount tick unloads the dialog and nothing more is tried.
  t.socket.SetOutcome(platform::FakeSocket::Outcome::Accept);
  ASSERT_FALSE(t.Advance(3000).has_value());
  ASSERT_FALSE(t.Ticks(8).has_value());
  std::vector<Msg> sent = Written();
  ASSERT_EQ(CountType(sent, 28), 1);
  EXPECT_EQ(sent[0], c().session.LoginMsg);
  ASSERT_FALSE(t.Advance(3000).has_value());
  EXPECT_FALSE(c().frmReconnect.form.Loaded());
  ASSERT_FALSE(t.Advance(30000).has_value());
  EXPECT_EQ(Attempts(), 6u);

  // The server takes the player back.
  Msg ok = Make(29);
  ok[15] = 1;
  protocol::Dispatch(c(), ok);
  EXPECT_TRUE(c().g_bSeated);
  EXPECT_TRUE(c().g_bReconnected);
  EXPECT_FALSE(c().g_bLoginSent);  // the lobby's query hears the table again
  EXPECT_EQ(c().MainForm.Sysmsg[0]->Items(), std::vector<std::string>{"正在重连服务器，请等待...！"});
}

// A drop and a reconnection with the prop plug-in active: it hears that the
// link went down, that it is up again once the reconnect message is
// written, and again when the server takes the player back.
TEST_F(ReconnectTest, ThePlugInHearsTheLinkGoDownAndComeBack) {
  auto owned = std::make_unique<platform::ScriptedPropPlugin>();
  platform::ScriptedPropPlugin& plugin = *owned;
  c().props.plugin = std::move(owned);
  c().props.g_bPropReady = true;
  c().Prop_GameDllState = 1;
  auto link = [&] {
    std::vector<std::string> out;
    for (const std::string& call : plugin.calls)
      if (call.rfind("rec_state(3,", 0) == 0) out.push_back(call);
    return out;
  };
  LoseConnection();
  EXPECT_EQ(link(), std::vector<std::string>{"rec_state(3,0)"});
  t.socket.SetOutcome(platform::FakeSocket::Outcome::Accept);
  ASSERT_FALSE(t.Advance(3001).has_value());
  ASSERT_EQ(Attempts(), 1u);
  ASSERT_FALSE(t.Ticks(8).has_value());
  ASSERT_EQ(CountType(Written(), 28), 1);
  EXPECT_EQ(link(), (std::vector<std::string>{"rec_state(3,0)", "rec_state(3,1)"}));
  Msg ok = Make(29);
  ok[15] = 1;
  protocol::Dispatch(c(), ok);
  EXPECT_EQ(link(), (std::vector<std::string>{"rec_state(3,0)", "rec_state(3,1)", "rec_state(3,1)"}));
}

TEST_F(ReconnectTest, ConnectedBetweenTwoTicksTheNextTickUnloadsAndTriesNothingMore) {
  LoseConnection();
  ASSERT_FALSE(t.Advance(3001).has_value());
  ASSERT_EQ(Attempts(), 1u);
  // The lobby orders a reconnection half-way to the next tick.
  t.socket.SetOutcome(platform::FakeSocket::Outcome::Accept);
  ASSERT_FALSE(t.Advance(1500).has_value());
  t.lobby.Deliver("Tarnel", {session::kHallReconnect, 0, 0});
  ASSERT_FALSE(t.Advance(0).has_value());
  ASSERT_EQ(t.socket.State(), platform::kSockConnected);
  ASSERT_EQ(Attempts(), 2u);
  ASSERT_FALSE(t.Advance(1500).has_value());
  EXPECT_FALSE(c().frmReconnect.form.Loaded());
  EXPECT_FALSE(c().frmReconnect.TimerCount.Enabled());
  ASSERT_FALSE(t.Advance(9000).has_value());
  EXPECT_EQ(Attempts(), 2u);
}

TEST_F(ReconnectTest, TwentyOneFailedAttemptsGiveUpWithTheNotice) {
  LoseConnection();
  ASSERT_FALSE(t.Advance(1 + 21 * 3000).has_value());
  EXPECT_EQ(Attempts(), 21u);
  EXPECT_FALSE(c().frmOtherExit.form.Visible());
  ASSERT_FALSE(t.Advance(3000).has_value());
  EXPECT_EQ(Attempts(), 21u);
  EXPECT_TRUE(c().frmOtherExit.form.Visible());
  EXPECT_TRUE(c().frmOtherExit.form.Topmost());
  EXPECT_EQ(c().frmOtherExit.Label1->Caption(), "网络已断开,请退出大厅重新登陆游戏");
  EXPECT_TRUE(c().MainForm.form.Minimized());
  EXPECT_EQ(t.HallCommands().back(), 0xF120u);  // the lobby restored
  EXPECT_FALSE(c().MainForm.TimerBong.Enabled());
  EXPECT_FALSE(c().frmReconnect.TimerCount.Enabled());
  ASSERT_FALSE(t.Advance(30000).has_value());
  EXPECT_EQ(Attempts(), 21u);
}

TEST_F(ReconnectTest, CancelGivesUpOnlyWhileDisconnected) {
  LoseConnection();
  ASSERT_FALSE(t.Advance(1).has_value());
  c().frmReconnect.pbCancel->on_click();
  EXPECT_FALSE(c().frmReconnect.form.Loaded());
  EXPECT_TRUE(c().MainForm.form.Minimized());
  EXPECT_EQ(t.HallCommands().back(), 0xF120u);
  EXPECT_FALSE(c().MainForm.TimerBong.Enabled());
  ASSERT_FALSE(t.Advance(10000).has_value());
  EXPECT_EQ(Attempts(), 0u);
}

TEST_F(ReconnectTest, CancelWhileConnectedOnlyUnloadsTheDialog) {
  LoseConnection();
  t.socket.SetOutcome(platform::FakeSocket::Outcome::Accept);
  c().frmReconnect.pbReconnect->on_click();
  ASSERT_FALSE(t.Advance(3000).has_value());
  ASSERT_EQ(t.socket.State(), platform::kSockConnected);
  c().frmReconnect.pbCancel->on_click();
  EXPECT_FALSE(c().frmReconnect.form.Loaded());
  EXPECT_FALSE(c().MainForm.form.Minimized());
  EXPECT_TRUE(c().MainForm.TimerBong.Enabled());
}

TEST_F(ReconnectTest, RefusedReconnectionEndsTheProgramAfterRestoringTheLobby) {
  Msg refused = Make(29);
  refused[15] = 0;
  refused[260] = 0x11;
  EXPECT_EQ(t.Catch([&] { protocol::Dispatch(c(), refused); }), 0);
  ASSERT_EQ(t.boxes.shown.size(), 1u);
  EXPECT_EQ(t.boxes.shown[0].text, "重连服务器失败，退出后请重新入座！");
  EXPECT_EQ(t.HallCommands().back(), 0xF120u);
  EXPECT_EQ(c().g_Token[0], 0xAB);  // type 29 carries no token to take
}

}  // namespace
