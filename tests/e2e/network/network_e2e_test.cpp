// Network faults and SOCKS5 proxies at a real table. The reference server
// runs with three bots; the lobby stand-in starts the real tarnel (SDL dummy
// drivers) for the account alice, who plays like a quick person through the
// automation endpoint. Between table and server sit, by test, the
// fault-injecting relay, microsocks (with user name and password), dante
// (method none, with a block rule) or an ssh -D tunnel through a real sshd.
// The proxies are started here on 127.0.0.1 and stopped with their test;
// without them installed the proxy tests are skipped, except under CI, where
// they must run.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pwd.h>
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

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The safe way to a host across the Internet: OpenSSH's own dynamic
// forwarding (ssh -D) as the table's SOCKS5 proxy. A real sshd with a config
// of its own on a loopback port, a host key and a client key made for the
// test, and the ssh client; sshd lets the tunnel open only the game server's
// port. Started as root, sshd runs as nobody and the client logs in as
// nobody (an sshd not started as root serves only its own user), so the test
// needs no system account and no system directory.
struct SshTunnel {
  e2e::Child sshd, ssh;
  std::string sshdDir;  // host key, authorized key, config: readable by sshd's user
  std::string user;
  int sshPort = 0, socksPort = 0;

  ~SshTunnel() {
    ssh.Stop();
    sshd.Stop();
    std::error_code ec;
    if (!sshdDir.empty()) std::filesystem::remove_all(sshdDir, ec);
  }

  static bool KeyGen(const std::string& path) {
    e2e::Child k;
    if (!k.Start({Which("ssh-keygen"), "-q", "-t", "ed25519", "-N", "", "-C", "tarnel-test", "-f", path}, {}))
      return false;
    return k.Wait() == 0;
  }

  // `clientDir` holds the client's key and known hosts; `gamePort` is the
  // one destination the tunnel may reach.
  bool Start(const std::string& clientDir, int gamePort, std::string* why) {
    std::string tmpl = "/tmp/tarnel-sshd-XXXXXX";
    if (!::mkdtemp(tmpl.data())) return *why = "mkdtemp", false;
    sshdDir = tmpl;
    uid_t uid = ::geteuid();
    gid_t gid = ::getegid();
    if (uid == 0) {
      const passwd* nobody = ::getpwnam("nobody");
      if (!nobody) return *why = "no user nobody", false;
      uid = nobody->pw_uid;
      gid = nobody->pw_gid;
      user = "nobody";
    } else {
      const passwd* me = ::getpwuid(uid);
      if (!me) return *why = "no passwd entry", false;
      user = me->pw_name;
    }
    if (!KeyGen(sshdDir + "/host_key") || !KeyGen(clientDir + "/client_key"))
      return *why = "ssh-keygen failed", false;
    std::filesystem::copy_file(clientDir + "/client_key.pub", sshdDir + "/authorized_keys");
    for (int attempt = 0; attempt < 3; ++attempt) {
      sshPort = FreePort();
      std::ofstream conf(sshdDir + "/sshd_config");
      conf << "ListenAddress 127.0.0.1:" << sshPort << "\n"
           << "HostKey " << sshdDir << "/host_key\n"
           << "PidFile " << sshdDir << "/sshd.pid\n"
           << "AuthorizedKeysFile " << sshdDir << "/authorized_keys\n"
           << "AllowUsers " << user << "\n"
           // The test's folders are not a home directory sshd would vouch for.
           << "StrictModes no\n"
           << "PubkeyAuthentication yes\n"
           << "PasswordAuthentication no\n"
           << "KbdInteractiveAuthentication no\n"
           // PAM's account check (a locked account such as nobody is still
           // served with a key, as on a host with key-only friends).
           << "UsePAM yes\n"
           << "PrintMotd no\n"
           // A friend's key opens the game server and nothing else.
           << "AllowTcpForwarding local\n"
           << "PermitOpen 127.0.0.1:" << gamePort << "\n"
           << "PermitTTY no\n"
           << "X11Forwarding no\n"
           << "AllowAgentForwarding no\n"
           << "PermitTunnel no\n"
           << "ForceCommand /bin/false\n"
           << "LogLevel VERBOSE\n";
      conf.close();
      std::vector<std::string> argv;
      if (::geteuid() == 0)
        argv = {Which("setpriv"), "--reuid=" + std::to_string(uid), "--regid=" + std::to_string(gid),
                "--clear-groups"};
      argv.insert(argv.end(), {"/usr/sbin/sshd", "-D", "-f", sshdDir + "/sshd_config", "-E", sshdDir + "/sshd.log"});
      if (::geteuid() == 0) {
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(sshdDir, ec))
          if (::chown(e.path().c_str(), uid, gid) != 0) return *why = "chown", false;
        if (::chown(sshdDir.c_str(), uid, gid) != 0) return *why = "chown", false;
      }
      if (!sshd.Start(argv, {})) return *why = "cannot start sshd", false;
      bool up = false;
      for (int i = 0; i < 300 && !up; ++i) {
        if (::kill(sshd.pid, 0) != 0) break;
        up = Accepts(sshPort);
        if (!up) ::usleep(10000);
      }
      if (up) break;
      sshd.Stop();
      sshd = e2e::Child{};
      sshPort = 0;
    }
    if (!sshPort) return *why = "sshd did not listen: " + ReadFile(sshdDir + "/sshd.log"), false;
    // The client knows the host key beforehand and checks it.
    const std::string pub = ReadFile(sshdDir + "/host_key.pub");
    std::ofstream(clientDir + "/known_hosts")
        << "[127.0.0.1]:" << sshPort << " " << pub.substr(0, pub.rfind(' ')) << "\n";
    for (int attempt = 0; attempt < 3; ++attempt) {
      socksPort = FreePort();
      const std::vector<std::string> argv = {Which("ssh"),
                                             "-F", "/dev/null",
                                             "-N",
                                             "-D", "127.0.0.1:" + std::to_string(socksPort),
                                             "-i", clientDir + "/client_key",
                                             "-o", "IdentitiesOnly=yes",
                                             "-o", "UserKnownHostsFile=" + clientDir + "/known_hosts",
                                             "-o", "StrictHostKeyChecking=yes",
                                             "-o", "BatchMode=yes",
                                             "-o", "ExitOnForwardFailure=yes",
                                             "-E", clientDir + "/ssh.log",
                                             "-v",
                                             "-p", std::to_string(sshPort),
                                             "-l", user,
                                             "127.0.0.1"};
      if (!ssh.Start(argv, {})) return *why = "cannot start ssh", false;
      for (int i = 0; i < 500; ++i) {
        if (::kill(ssh.pid, 0) != 0) break;
        if (Accepts(socksPort)) return true;
        ::usleep(10000);
      }
      ssh.Stop();
      ssh = e2e::Child{};
    }
    *why = "no tunnel: " + ReadFile(clientDir + "/ssh.log") + "\n" + ReadFile(sshdDir + "/sshd.log");
    return false;
  }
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

// The wire is plain text (the login carries the password), so across the
// Internet a friend reaches the host through ssh -D: the table's SOCKS5
// support takes the tunnel to the server's loopback address, as a friend
// types it into the lobby window.
TEST_F(NetworkE2E, WholeGameThroughAnSshTunnel) {
  REQUIRE_PROGRAM("ssh");
  REQUIRE_PROGRAM("ssh-keygen");
  REQUIRE_PROGRAM("/usr/sbin/sshd");
  if (::geteuid() == 0) REQUIRE_PROGRAM("setpriv");
  StartServer(20, 17);
  SshTunnel tunnel;
  std::string why;
  ASSERT_TRUE(tunnel.Start(dir_, port_, &why)) << why;
  lobbyArgs_ = {"--proxy", "socks5://127.0.0.1:" + std::to_string(tunnel.socksPort)};
  SitAndStart();
  if (HasFatalFailure()) return;
  EXPECT_EQ(automation_.Request({{"cmd", "state"}}).value("g_nProxyType", 0), 5);
  PlayToTheEndCheckingTheHand();
  // The table's connection was a channel of the tunnel, opened to the game
  // server's port.
  const std::string clientLog = ReadFile(dir_ + "/ssh.log");
  EXPECT_NE(clientLog.find("dynamic-tcpip"), std::string::npos) << clientLog;
  EXPECT_NE(ReadFile(tunnel.sshdDir + "/sshd.log").find("Accepted publickey for " + tunnel.user),
            std::string::npos);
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
