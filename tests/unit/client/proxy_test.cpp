// The SOCKS5 negotiation against a proxy played by the test: the request
// bytes, every reply the real proxies send (microsocks and dante differ in
// the refusal status of the authentication and the CONNECT), replies split
// over several arrivals, and the tunnel carrying the login or the reconnect
// message.
#include "session/proxy.h"

#include <gtest/gtest.h>

#include <vector>

#include "protocol/dispatch.h"
#include "session/hall.h"
#include "session/rings.h"
#include "support/msg_builders.h"
#include "support/test_client.h"

namespace {

using namespace testing_client;
using Bytes8 = std::vector<uint8_t>;

const Bytes8 kGreeting = {5, 2, 0, 2};
const Bytes8 kAuthAbC = {1, 2, 'a', 'b', 1, 'c'};
const Bytes8 kConnect10007 = {5, 1, 0, 1, 0x0A, 0, 0, 7, 0x0F, 0xA0};
const Bytes8 kConnected = {5, 0, 0, 1, 0, 0, 0, 0, 0, 0};

Launch ProxyLaunch() {
  Launch l;
  l.host = "10.0.0.7";
  l.port = "4000";
  l.proxyType = "5";
  l.proxyHost = "127.0.0.9";
  l.proxyPort = "1080";
  l.proxyUser = "ab";
  l.proxyPass = "c";
  return l;
}

class ProxyTest : public ::testing::Test {
 protected:
  state::Client& c() { return t.c(); }
  void Start(const Launch& l = ProxyLaunch()) {
    ASSERT_FALSE(t.Start(l).has_value());
    ASSERT_EQ(t.socket.connects.at(0), (std::pair<std::string, int>{"127.0.0.9", 1080}));
    ASSERT_EQ(t.socket.TakeSent(), kGreeting);
    ASSERT_FALSE(c().g_bSockReady);
    ASSERT_TRUE(c().g_bLoginSent);
  }
  void Reply(const Bytes8& bytes) {
    t.socket.PeerSend(bytes);
    ASSERT_FALSE(t.Advance(0).has_value());
  }
  std::vector<std::string> Boxes() {
    std::vector<std::string> out;
    for (const auto& b : t.boxes.shown) out.push_back(b.text);
    return out;
  }
  void ExpectTunnelWithLogin() {
    EXPECT_TRUE(c().g_bSockReady);
    EXPECT_TRUE(c().MainForm.TimerBong.Enabled());
    EXPECT_EQ(c().MainForm.Sysmsg[0]->Items(), std::vector<std::string>{"连接代理服务器成功！"});
    EXPECT_EQ(t.HallCodes(), std::vector<uint32_t>{session::kHallQuery});
    const Bytes8 sent = t.socket.TakeSent();
    ASSERT_EQ(sent.size(), 272u);
    EXPECT_EQ(Msg(c().session.LoginMsg), [&] {
      Msg m{};
      std::copy(sent.begin(), sent.end(), m.begin());
      return m;
    }());
  }
  TestClient t;
};

// Each proxy's answer to the greeting, the authentication and the CONNECT,
// as microsocks 1.0.3 and dante 1.4.2 send them.
struct Exchange {
  const char* name;
  Bytes8 greetingReply;
  Bytes8 expectNext;  // what the client writes next (empty: nothing)
  Bytes8 authReply;   // only when the greeting chose user/password
  Bytes8 connectReply;
  const char* box;  // nullptr: the tunnel opens
};

class ProxyExchangeTest : public ProxyTest, public ::testing::WithParamInterface<Exchange> {};

TEST_P(ProxyExchangeTest, RepliesLeadToTheNextRequestOrTheirRefusal) {
  const Exchange& e = GetParam();
  Start();
  t.lobby.posted.clear();
  Reply(e.greetingReply);
  EXPECT_EQ(t.socket.TakeSent(), e.expectNext);
  if (!e.authReply.empty()) {
    Reply(e.authReply);
    if (e.connectReply.empty()) {
      EXPECT_TRUE(t.socket.TakeSent().empty());
    } else {
      EXPECT_EQ(t.socket.TakeSent(), kConnect10007);
    }
  }
  if (!e.connectReply.empty()) Reply(e.connectReply);
  if (e.box) {
    EXPECT_EQ(Boxes(), std::vector<std::string>{e.box});
    EXPECT_EQ(t.socket.State(), platform::kSockClosed);
    EXPECT_FALSE(c().g_bSockReady);
    EXPECT_TRUE(t.socket.TakeSent().empty());
  } else {
    EXPECT_TRUE(Boxes().empty());
    ExpectTunnelWithLogin();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Proxies, ProxyExchangeTest,
    ::testing::Values(
        Exchange{"no_authentication", {5, 0}, kConnect10007, {}, kConnected, nullptr},
        Exchange{"user_password", {5, 2}, kAuthAbC, {1, 0}, kConnected, nullptr},
        Exchange{"dante_bound_address",
                 {5, 0},
                 kConnect10007,
                 {},
                 {5, 0, 0, 1, 127, 0, 0, 1, 0xE9, 0x8D},
                 nullptr},
        Exchange{"no_acceptable_method", {5, 0xFF}, {}, {}, {}, "请求代理失败！"},
        Exchange{"wrong_version", {4, 0}, {}, {}, {}, "请求代理失败！"},
        Exchange{"microsocks_wrong_password", {5, 2}, kAuthAbC, {1, 2}, {}, "代理服务器用户验证失败！"},
        Exchange{"dante_wrong_password", {5, 2}, kAuthAbC, {1, 1}, {}, "代理服务器用户验证失败！"},
        Exchange{"server_unreachable",
                 {5, 0},
                 kConnect10007,
                 {},
                 {5, 5, 0, 1, 0, 0, 0, 0, 0, 0},
                 "通过代理连接主站失败！"},
        Exchange{"dante_block_rule",
                 {5, 0},
                 kConnect10007,
                 {},
                 {5, 2, 0, 1, 127, 0, 0, 1, 0x0F, 0xA0},
                 "通过代理连接主站失败！"},
        Exchange{"refusal_in_two_bytes", {5, 0}, kConnect10007, {}, {5, 5}, "通过代理连接主站失败！"}),
    [](const ::testing::TestParamInfo<Exchange>& i) { return std::string(i.param.name); });

TEST_F(ProxyTest, RepliesSplitOverArrivalsWaitForTheirBytesAndTheGameStreamKeepsItsFrames) {
  Start();
  t.lobby.posted.clear();
  Reply({5});
  EXPECT_TRUE(t.socket.TakeSent().empty());
  Reply({2});
  EXPECT_EQ(t.socket.TakeSent(), kAuthAbC);
  Reply({1});
  Reply({0});
  EXPECT_EQ(t.socket.TakeSent(), kConnect10007);
  // The CONNECT reply byte by byte: the tunnel opens only with its last
  // byte, so the bound address never reaches the receive ring ...
  for (size_t i = 0; i + 1 < kConnected.size(); ++i) {
    Reply({kConnected[i]});
    EXPECT_FALSE(c().g_bSockReady) << i;
  }
  // ... and the login reply arriving with that last byte is the first frame.
  Msg login = LoginReply(1);
  PutToken(login, 0x12, 0x34);
  Bytes8 last = {kConnected.back()};
  last.insert(last.end(), login.begin(), login.end());
  Reply(last);
  ExpectTunnelWithLogin();
  EXPECT_EQ(session::RecvHeld(c()), 272);
  ASSERT_FALSE(t.Ticks(2).has_value());
  EXPECT_TRUE(c().g_bSeated);
  EXPECT_EQ(c().g_Token[0], 0x12);
}

// A proxy that pours out more than the negotiation buffer holds before any
// reply is complete: the table gives up at once, hands the player back to
// the lobby and ends, instead of reading over what it has not taken yet.
TEST_F(ProxyTest, AProxyFloodingTheNegotiationEndsTheTableAndRestoresTheLobby) {
  Start();
  t.lobby.posted.clear();
  t.socket.PeerSend(Bytes8(c().session.ProxyBuf.size(), 5));
  EXPECT_EQ(t.Advance(0), std::optional<int>(0));
  EXPECT_EQ(t.HallCommands(), std::vector<uint32_t>{platform::SC_RESTORE});
  EXPECT_TRUE(t.socket.TakeSent().empty());  // no authentication, no CONNECT
  EXPECT_FALSE(c().g_bSockReady);
}

TEST_F(ProxyTest, OnlyADottedIpv4GameServerIsAskedFor) {
  for (const char* host : {"game.example", "10.0.0", "10.0.0.256", "10.0.0.7.1", "1e1.0.0.7"}) {
    TestClient fresh;
    Launch l = ProxyLaunch();
    l.host = host;
    ASSERT_FALSE(fresh.Start(l).has_value());
    fresh.socket.TakeSent();
    fresh.socket.PeerSend(Bytes8{5, 0});
    ASSERT_FALSE(fresh.Advance(0).has_value());
    EXPECT_TRUE(fresh.socket.TakeSent().empty()) << host;
    ASSERT_EQ(fresh.boxes.shown.size(), 1u) << host;
    EXPECT_EQ(fresh.boxes.shown[0].text, "通过代理连接主站失败！");
    EXPECT_EQ(fresh.socket.State(), platform::kSockClosed);
  }
}

TEST_F(ProxyTest, AProxyThatCannotBeReachedIsReportedAndLeftClosed) {
  t.socket.SetOutcome(platform::FakeSocket::Outcome::Refuse);
  ASSERT_FALSE(t.Start(ProxyLaunch()).has_value());
  EXPECT_EQ(Boxes(), std::vector<std::string>{"请求代理失败！"});
  EXPECT_EQ(t.socket.State(), platform::kSockClosed);
  EXPECT_TRUE(t.socket.Sent().empty());

  // A silent proxy: the wait ends with the socket's connect time-out.
  TestClient hung;
  hung.socket.SetOutcome(platform::FakeSocket::Outcome::Hang);
  hung.socket.SetConnectTimeout(2000);
  const int64_t before = hung.loop->TickCount();
  ASSERT_FALSE(hung.Start(ProxyLaunch()).has_value());
  EXPECT_EQ(hung.loop->TickCount() - before, 2000);
  EXPECT_EQ(hung.boxes.shown.size(), 1u);
  EXPECT_EQ(hung.socket.State(), platform::kSockClosed);
}

// Logged in through the proxy, the connection drops: each attempt goes to
// the proxy again and writes the reconnect message through the new tunnel;
// a refused attempt shows no box (the attempts end with their own notice).
TEST_F(ProxyTest, ReconnectAttemptsNegotiateAgainAndSendTheReconnectMessage) {
  Start();
  Reply({5, 2});
  Reply({1, 0});
  Reply(kConnected);
  t.socket.TakeSent();
  Msg reply = LoginReply(1);
  PutToken(reply, 0x12, 0x34);
  protocol::Dispatch(c(), reply);
  c().g_nGameNo = 384;
  t.socket.PeerReset();
  ASSERT_FALSE(t.Ticks(2).has_value());
  ASSERT_TRUE(c().frmReconnect.form.Loaded());
  // First attempt: the proxy refuses the CONNECT (the game server is down).
  ASSERT_FALSE(t.Advance(3001).has_value());
  ASSERT_EQ(t.socket.connects.size(), 2u);
  EXPECT_EQ(t.socket.connects.back(), (std::pair<std::string, int>{"127.0.0.9", 1080}));
  EXPECT_EQ(t.socket.TakeSent(), kGreeting);
  Reply({5, 0});
  EXPECT_EQ(t.socket.TakeSent(), kConnect10007);
  Reply({5, 5, 0, 1, 0, 0, 0, 0, 0, 0});
  EXPECT_TRUE(t.boxes.shown.empty());
  EXPECT_EQ(t.socket.State(), platform::kSockClosed);
  // Second attempt gets through: the reconnect message goes out through the
  // tunnel, and the dialog goes at the next attempt tick.
  ASSERT_FALSE(t.Advance(3000).has_value());
  ASSERT_EQ(t.socket.connects.size(), 3u);
  EXPECT_EQ(t.socket.TakeSent(), kGreeting);
  Reply({5, 0});
  t.socket.TakeSent();
  Reply(kConnected);
  const Bytes8 sent = t.socket.TakeSent();
  ASSERT_EQ(sent.size(), 272u);
  EXPECT_EQ(sent[3], 28);
  EXPECT_EQ((Bytes8{sent[260], sent[261], sent[268], sent[269]}), (Bytes8{0x12, 0x34, 0x80, 0x01}));
  ASSERT_FALSE(t.Advance(3000).has_value());
  EXPECT_FALSE(c().frmReconnect.form.Loaded());
  EXPECT_EQ(t.socket.connects.size(), 3u);
}

// Boxes are held back only while the reconnection attempts run (they end
// with their own notice); once the attempts have given up, a later refusal
// shows its box again.
TEST_F(ProxyTest, ARefusalAfterTheAttemptsHaveGivenUpShowsItsBox) {
  Start();
  Reply({5, 2});
  Reply({1, 0});
  Reply(kConnected);
  t.socket.TakeSent();
  protocol::Dispatch(c(), LoginReply(1));
  t.socket.SetOutcome(platform::FakeSocket::Outcome::Refuse);
  t.socket.PeerReset();
  ASSERT_FALSE(t.Ticks(2).has_value());
  ASSERT_TRUE(c().frmReconnect.form.Loaded());
  ASSERT_FALSE(t.Advance(1 + 22 * 3000).has_value());
  ASSERT_EQ(c().frmOtherExit.Label1->Caption(), "网络已断开,请退出大厅重新登陆游戏");
  EXPECT_TRUE(Boxes().empty()) << "no box per attempt";
  // The lobby orders a connection again; the proxy refuses the CONNECT.
  t.socket.SetOutcome(platform::FakeSocket::Outcome::Accept);
  t.lobby.Deliver("Tarnel", {session::kHallReconnect, 0, 0});
  ASSERT_FALSE(t.Advance(0).has_value());
  ASSERT_EQ(t.socket.TakeSent(), kGreeting);
  Reply({5, 0});
  ASSERT_EQ(t.socket.TakeSent(), kConnect10007);
  Reply({5, 5, 0, 1, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(Boxes(), std::vector<std::string>{"通过代理连接主站失败！"});
}

TEST_F(ProxyTest, LobbyReconnectOrderNegotiatesAgain) {
  Start();
  t.lobby.Deliver("Tarnel", {session::kHallReconnect, 0, 0});
  ASSERT_FALSE(t.Advance(0).has_value());
  EXPECT_EQ(t.socket.connects.size(), 2u);
  EXPECT_FALSE(c().Login_Flag);
  EXPECT_EQ(t.socket.TakeSent(), kGreeting);
}

TEST(ProxyJudge, RepliesNeedTheirWholeLengthOnlyWhenAccepted) {
  using session::JudgeProxyReply;
  using session::ProxyVerdict;
  struct Case {
    uint8_t step;
    Bytes8 reply;
    ProxyVerdict::Kind kind;
    int length;
  };
  const Case cases[] = {
      {2, {5}, ProxyVerdict::NeedMore, 0},
      {2, {5, 2, 9, 9}, ProxyVerdict::Accept, 2},
      {4, {1}, ProxyVerdict::NeedMore, 0},
      {4, {1, 0}, ProxyVerdict::Accept, 2},
      {6, {5, 0, 0}, ProxyVerdict::NeedMore, 0},
      {6, {5, 0, 0, 3, 4, 'a', 'b', 'c'}, ProxyVerdict::NeedMore, 0},
      {6, {5, 0, 0, 3, 1, 'a', 0, 80}, ProxyVerdict::Accept, 8},
      {6, Bytes8(22, 0), ProxyVerdict::Refuse, 0},
      {6,
       [] {
         Bytes8 b(22, 0);
         b[0] = 5;
         b[3] = 4;
         return b;
       }(),
       ProxyVerdict::Accept, 22},
      {6, {5, 0, 0, 9, 0, 0}, ProxyVerdict::Refuse, 0},
      {0, {5, 0}, ProxyVerdict::NeedMore, 0},
      {1, {5, 0}, ProxyVerdict::NeedMore, 0},
  };
  for (const Case& k : cases) {
    const ProxyVerdict v = JudgeProxyReply(k.step, k.reply);
    EXPECT_EQ(v.kind, k.kind) << int(k.step) << " " << k.reply.size();
    if (k.kind == ProxyVerdict::Accept) {
      EXPECT_EQ(v.length, k.length);
    }
  }
}

}  // namespace
