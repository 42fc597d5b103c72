// Network faults and SOCKS5 proxies at a real table. The reference server
// runs with three bots; the lobby stand-in starts the real tarnel (SDL dummy
// drivers) for the account alice, who plays like a quick person through the
// automation endpoint. Between table and server sit, by test, the
// fault-injecting relay, microsocks (with user name and password) or dante
// (method none, with a block rule). The proxies are started here on
// 127.0.0.1 and stopped with their test; without them installed the proxy
// tests are skipped, except under CI, where they must run.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "support/e2e_harness.h"
#include "support/fault_relay.h"

namespace {

using e2e::FindWidget;
using e2e::FormVisible;
using e2e::json;
using e2e::LowestHandCard;

bool InCi() {
  const char* ci = std::getenv("CI");
  return ci && std::string(ci) == "true";
}

int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  ::close(fd);
  return port;
}

bool Accepts(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(fd);
  return ok;
}

// The full path of a program (execv takes no search path); empty when it is
// not installed.
std::string Which(const std::string& name) {
  if (name.find('/') != std::string::npos) return ::access(name.c_str(), X_OK) == 0 ? name : "";
  const char* path = std::getenv("PATH");
  const std::string p = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  for (;;) {
    const size_t end = p.find(':', start);
    const std::string dir = p.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!dir.empty() && ::access((dir + "/" + name).c_str(), X_OK) == 0) return dir + "/" + name;
    if (end == std::string::npos) return "";
    start = end + 1;
  }
}

// A proxy daemon started for one test, in the foreground as our child, on a
// port picked just before (tiny race: retried).
struct ProxyDaemon {
  e2e::Child child;
  int port = 0;
  ~ProxyDaemon() { child.Stop(); }

  // microsocks: -u/-P together or not at all. Never -1 (auth-once would
  // let every later client from 127.0.0.1 in without credentials).
  bool StartMicrosocks(const std::string& user, const std::string& pass) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      port = FreePort();
      std::vector<std::string> argv = {Which("microsocks"), "-i", "127.0.0.1", "-p", std::to_string(port)};
      if (!user.empty()) argv.insert(argv.end(), {"-u", user, "-P", pass});
      if (child.Start(argv, {}) && WaitListening()) return true;
      child.Stop();
      child = e2e::Child{};
    }
    return false;
  }

  // danted with method none: relays loopback to loopback, except to
  // `blockedPort`, which a socks block rule refuses (REP 02).
  bool StartDante(const std::string& dir, int blockedPort) {
    for (int attempt = 0; attempt < 3; ++attempt) {
      port = FreePort();
      const std::string conf = dir + "/danted.conf";
      std::ofstream f(conf);
      f << "logoutput: " << dir << "/danted.log\n"
        << "internal: 127.0.0.1 port = " << port << "\n"
        << "external: 127.0.0.1\n"
        << "socksmethod: none\n"
        << "clientmethod: none\n";
      // As root it reads its set-up as root and serves as nobody.
      if (::geteuid() == 0) f << "user.privileged: root\nuser.unprivileged: nobody\n";
      f << "client pass {\n  from: 127.0.0.1/32 to: 127.0.0.1/32\n}\n"
        << "socks block {\n  from: 127.0.0.1/32 to: 127.0.0.1/32 port = " << blockedPort
        << "\n  log: error connect\n}\n"
        << "socks pass {\n  from: 127.0.0.1/32 to: 127.0.0.1/32\n  command: connect\n}\n";
      f.close();
      if (child.Start({DanteBinary(), "-f", conf, "-p", dir + "/danted.pid"}, {}) && WaitListening())
        return true;
      child.Stop();
      child = e2e::Child{};
    }
    return false;
  }

  bool WaitListening() {
    for (int i = 0; i < 200; ++i) {
      if (::kill(child.pid, 0) != 0) return false;
      if (Accepts(port)) return true;
      ::usleep(10000);
    }
    return false;
  }

  static std::string DanteBinary() { return "/usr/sbin/danted"; }
};

#define REQUIRE_PROGRAM(name)                                                                   \
  do {                                                                                          \
    if (Which(name).empty()) {                                                                  \
      if (InCi()) FAIL() << name << " is missing (scripts/deps.sh installs it)";                \
      GTEST_SKIP() << name << " is not installed: skipped (scripts/deps.sh installs it; under " \
                   << "CI=true this fails)";                                                    \
    }                                                                                           \
  } while (0)

class NetworkE2E : public e2e::BotTableTest {
 protected:
  NetworkE2E() : BotTableTest("tarnel-net-e2e", TARNEL_BIN_DIR) {
    pollMs_ = 50;
    // Bots answer at once; a player away from the table is played for
    // after the turn seconds.
    serverArgs_ = {"--think-ms", "0"};
  }

  // Seated and started: the first game is under way.
  void SitAndStart() {
    StartLobby("Quillmere", false);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(Until([&] { return server_.Count("alice sits at seat") > 0; }, 20000)) << server_.Log();
    ASSERT_TRUE(Until(
        [&] {
          const json s = automation_.Request({{"cmd", "state"}});
          return s.value("g_bSeated", false) && s["g_AnNiuState"][2] == 0;
        },
        20000))
        << lobby_.Log();
    ASSERT_TRUE(automation_.Ok({{"cmd", "click"}, {"widget", "AnNiu(2)"}}));
  }

  // One look at the table, and a move when it is alice's: the ace call is
  // shown; leading plays the lowest card; following asks the hint and plays
  // what it raised (the hint passes by itself when nothing beats).
  void PlayTurn() {
    const json s = automation_.Request({{"cmd", "state"}});
    if (!s.is_object() || !s.contains("custom")) return;
    const json dump = automation_.Request({{"cmd", "dump"}});
    const json* call = FindWidget(dump, "MainForm", "jiaoPai(0)");
    if (call && (*call)["visible"].get<bool>()) {
      automation_.Request({{"cmd", "click"}, {"widget", "jiaoPai(0)"}});
      return;
    }
    if (!s.value("g_bMyTurn", false) || !s.value("g_bCanPlay", false)) return;
    if (s["g_TableType"] == 0) {
      const int cardTop = s["g_CardTop"];
      const std::string lowest = LowestHandCard(dump, cardTop);
      if (lowest.empty()) return;
      automation_.Request({{"cmd", "mouse"}, {"widget", lowest}, {"button", "left"}, {"action", "down"}});
      automation_.Request({{"cmd", "mouse"}, {"widget", lowest}, {"button", "left"}, {"action", "up"}});
    } else {
      automation_.Request({{"cmd", "click"}, {"widget", "Operation(1)"}});
    }
    automation_.Request({{"cmd", "click"}, {"widget", "Operation(0)"}});
  }

  int GamesOver() const { return server_.Count(" over, multiple "); }

  // Plays the game to its end. Whenever it is alice's turn her hand must
  // hold as many cards as the server says she has ("alice holds N cards",
  // logged at each of her plays, before the broadcast); returns how many
  // such checks were made. Then the game must be settled at the table with
  // nothing the client sent refused.
  int PlayToTheEndCheckingTheHand(int games = 1) {
    int checks = 0;
    const bool over = Until([&] { return GamesOver() >= games; }, 120000,
                            [&] {
                              const json s = automation_.Request({{"cmd", "state"}});
                              if (s.value("g_bMyTurn", false) && s.value("g_bCanPlay", false)) {
                                const std::vector<std::string> held = server_.Matching("alice holds ");
                                if (!held.empty()) {
                                  const std::string& line = held.back();
                                  const int n = std::atoi(line.c_str() + line.find("alice holds ") + 12);
                                  EXPECT_EQ(s["custom"][0]["cardNum"].get<int>(), n) << line;
                                  ++checks;
                                }
                              }
                              PlayTurn();
                            });
    EXPECT_TRUE(over) << server_.Log();
    EXPECT_TRUE(Until(
        [&] {
          return automation_.Request({{"cmd", "state"}}).value("g_nGameCount", 0) >= games;
        },
        20000));
    EXPECT_EQ(server_.Count("refused from seat"), 0) << server_.Log();
    EXPECT_EQ(server_.Count("message refused by the table"), 0) << server_.Log();
    return checks;
  }

  std::vector<std::string> MessageBoxTexts() {
    std::vector<std::string> out;
    const json dump = automation_.Request({{"cmd", "dump"}});
    if (dump.contains("messageBoxes"))
      for (const json& b : dump["messageBoxes"]) out.push_back(b.value("text", ""));
    return out;
  }
  bool BoxShown(const std::string& text) {
    for (const std::string& t : MessageBoxTexts())
      if (t == text) return true;
    return false;
  }
};

// The link drops while alice is to lead: both directions are cut and the
// server stays unreachable until it has played her lead for her. She is
// back on a later attempt, the kept messages take the server's lead out of
// her hand, and the game is finished and settled without a refusal.
TEST_F(NetworkE2E, CutMidGameReconnectsAndTheGameIsSettledWithTheRightHand) {
  serverArgs_.insert(serverArgs_.end(), {"--grace-seconds", "30"});
  StartServer(3, 21);
  e2e::FaultRelay relay("127.0.0.1", port_);
  ASSERT_TRUE(relay.Listening());
  lobbyServer_ = "127.0.0.1:" + std::to_string(relay.Port());
  SitAndStart();
  if (HasFatalFailure()) return;
  // Play until alice leads with three cards or more in hand, then cut.
  bool cut = false;
  int gamesBefore = 0;
  ASSERT_TRUE(Until([&] { return cut; }, 60000,
                    [&] {
                      const json s = automation_.Request({{"cmd", "state"}});
                      if (s.value("g_bMyTurn", false) && s.value("g_bCanPlay", false) &&
                          s.value("g_TableType", 1) == 0 && s["custom"][0].value("cardNum", 0) >= 3 &&
                          !s.value("g_bReconnected", false)) {
                        gamesBefore = GamesOver();
                        relay.SetRefuse(true);
                        relay.Cut();
                        cut = true;
                        return;
                      }
                      PlayTurn();
                    }))
      << server_.Log();
  ASSERT_TRUE(Until([&] { return server_.Count("the server acts for the absent alice") > 0; }, 20000))
      << server_.Log();
  relay.SetRefuse(false);
  ASSERT_TRUE(Until([&] { return server_.Count("alice is back") > 0; }, 20000)) << server_.Log();
  EXPECT_GE(relay.Accepted(), 2);
  EXPECT_TRUE(Until(
      [&] {
        const json s = automation_.Request({{"cmd", "state"}});
        return s.value("g_bReconnected", false) && s.value("g_bSeated", false);
      },
      10000));
  // What the server held for alice while she was away arrives one message
  // per tick, and until it is read the table still shows her turn from
  // before the cut: the hand must come right before she plays on.
  EXPECT_TRUE(Until(
      [&] {
        const std::vector<std::string> held = server_.Matching("alice holds ");
        if (held.empty()) return true;
        const int n = std::atoi(held.back().c_str() + held.back().find("alice holds ") + 12);
        return automation_.Request({{"cmd", "state"}})["custom"][0]["cardNum"].get<int>() == n;
      },
      10000))
      << server_.Log();
  EXPECT_GE(PlayToTheEndCheckingTheHand(gamesBefore + 1), 1) << server_.Log();
}

// The server goes away for good in the middle of a game: after 21 failed
// attempts (200 ms apart in this test build of the program) the table is
// handed back to the lobby with the notice.
TEST_F(NetworkE2E, ServerGoneForGoodEndsWithTheNoticeAfterTwentyOneAttempts) {
  clientProgram_ = "tarnel-fast-reconnect";
  StartServer(20, 12);
  SitAndStart();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(Until(
      [&] {
        return automation_.Request({{"cmd", "state"}}).value("g_bInGame", false);
      },
      20000));
  server_.Stop();
  ASSERT_TRUE(Until(
      [&] {
        const json dump = automation_.Request({{"cmd", "dump"}});
        const json* label = FindWidget(dump, "frmOtherExit", "Label1");
        return FormVisible(dump, "frmOtherExit") && label &&
               (*label)["caption"] == "网络已断开,请退出大厅重新登陆游戏";
      },
      20000))
      << lobby_.Log();
  const json dump = automation_.Request({{"cmd", "dump"}});
  EXPECT_TRUE((*e2e::FindForm(dump, "MainForm"))["minimized"].get<bool>());
  EXPECT_FALSE(FormVisible(dump, "frmReconnect"));
  // The lobby was restored (system command restore) after the attempts.
  EXPECT_GT(lobby_.Count("recv 274 61728 0"), 0) << lobby_.Log();
  std::filesystem::create_directories(SCREENSHOT_DIR);
  automation_.Request({{"cmd", "screenshot"},
                       {"path", std::string(SCREENSHOT_DIR) + "/network-gone-notice.png"},
                       {"form", "frmOtherExit"}});
}

// The relay sits between the table and microsocks and hands over one byte
// per write until the table is logged in: every proxy reply, and the login
// reply behind them, arrives in pieces.
TEST_F(NetworkE2E, WholeGameThroughMicrosocksWithUserNameAndPassword) {
  REQUIRE_PROGRAM("microsocks");
  ProxyDaemon proxy;
  ASSERT_TRUE(proxy.StartMicrosocks("s5user", "s5pass")) << proxy.child.Log();
  e2e::FaultRelay relay("127.0.0.1", proxy.port);
  ASSERT_TRUE(relay.Listening());
  relay.SetTrickle(true);
  StartServer(20, 13);
  lobbyArgs_ = {"--proxy", "socks5://s5user:s5pass@127.0.0.1:" + std::to_string(relay.Port())};
  StartLobby("Quillmere", false);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(Until([&] { return server_.Count("alice logged in") > 0; }, 20000)) << server_.Log();
  relay.SetTrickle(false);
  ASSERT_TRUE(Until(
      [&] {
        const json s = automation_.Request({{"cmd", "state"}});
        return s.value("g_bSeated", false) && s["g_AnNiuState"][2] == 0;
      },
      20000));
  const json s = automation_.Request({{"cmd", "state"}});
  EXPECT_EQ(s.value("g_nProxyType", 0), 5);
  EXPECT_TRUE(s.value("g_bSockReady", false));
  ASSERT_TRUE(automation_.Ok({{"cmd", "click"}, {"widget", "AnNiu(2)"}}));
  PlayToTheEndCheckingTheHand();
}

TEST_F(NetworkE2E, WholeGameThroughDanteWithoutAuthentication) {
  REQUIRE_PROGRAM(ProxyDaemon::DanteBinary());
  ProxyDaemon proxy;
  ASSERT_TRUE(proxy.StartDante(dir_, 9)) << proxy.child.Log();
  StartServer(20, 14);
  lobbyArgs_ = {"--proxy", "socks5://127.0.0.1:" + std::to_string(proxy.port)};
  SitAndStart();
  if (HasFatalFailure()) return;
  PlayToTheEndCheckingTheHand();
}

// A wrong password: microsocks answers the authentication 01 02 and closes.
TEST_F(NetworkE2E, MicrosocksRefusingThePasswordGivesItsMessageBox) {
  REQUIRE_PROGRAM("microsocks");
  StartServer(20, 15);
  ProxyDaemon proxy;
  ASSERT_TRUE(proxy.StartMicrosocks("s5user", "s5pass")) << proxy.child.Log();
  lobbyArgs_ = {"--proxy", "socks5://s5user:wrong@127.0.0.1:" + std::to_string(proxy.port)};
  StartLobby("Quillmere", false);
  if (HasFatalFailure()) return;
  EXPECT_TRUE(Until([&] { return BoxShown("代理服务器用户验证失败！"); }, 20000)) << lobby_.Log();
  EXPECT_EQ(server_.Count("alice sits"), 0);
}

// A destination the rules block: dante answers the CONNECT 05 02 and closes.
TEST_F(NetworkE2E, DanteBlockingTheDestinationGivesItsMessageBox) {
  REQUIRE_PROGRAM(ProxyDaemon::DanteBinary());
  StartServer(20, 16);
  ProxyDaemon proxy;
  ASSERT_TRUE(proxy.StartDante(dir_, port_)) << proxy.child.Log();
  lobbyArgs_ = {"--proxy", "socks5://127.0.0.1:" + std::to_string(proxy.port)};
  StartLobby("Quillmere", false);
  if (HasFatalFailure()) return;
  EXPECT_TRUE(Until([&] { return BoxShown("通过代理连接主站失败！"); }, 20000)) << lobby_.Log();
  EXPECT_EQ(server_.Count("alice sits"), 0);
}

}  // namespace
