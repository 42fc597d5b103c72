// The table client joins a table: started with a lobby command line it
// connects to a scripted server, writes the exact login, posts 22 and 771 to
// the lobby, and after the login reply and four player-information messages
// shows the four panels and "游戏将在15秒内开始", at both layout scales.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/lobby_link.h"
#include "platform/loop.h"
#include "platform/text.h"
#include "support/e2e_harness.h"

namespace {

using e2e::Bin;
using e2e::Clock;
using e2e::FindWidget;
using e2e::json;

// A listening loopback socket on a port the 16-bit launch field can carry.
int ListenLoopback(int* port) {
  // The generator is seeded from the process id, so test processes running side by side tend to
  // draw different ports; after 200 failed tries the function gives -1.
  std::mt19937 rng(static_cast<unsigned>(::getpid()));
  for (int attempt = 0; attempt < 200; ++attempt) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    *port = 20000 + static_cast<int>(rng() % 12000);
    a.sin_port = htons(static_cast<uint16_t>(*port));
    // A port already in use fails bind, so the socket is closed and another port is drawn; a
    // backlog of 1 is enough because the table opens a single connection.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd, 1) == 0) return fd;
    ::close(fd);
  }
  return -1;
}

// Gathers exactly n bytes across short reads; gives false on timeout, read error or the peer
// closing (a read of 0).
bool ReadExact(int fd, uint8_t* out, size_t n, int timeoutMs) {
  const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  size_t got = 0;
  while (got < n) {
    // The poll wait shrinks to the time still left, so timeoutMs bounds the whole read rather than
    // each wait.
    const int left =
        static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
    if (left <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, left) <= 0) return false;
    ssize_t r = ::read(fd, out + got, n - got);
    if (r <= 0) return false;
    got += static_cast<size_t>(r);
  }
  return true;
}

using Msg = std::vector<uint8_t>;
// Every message is 272 bytes, zero-filled, with its type in byte 3.
Msg Make(uint8_t type) {
  Msg m(272, 0);
  m[3] = type;
  return m;
}
void Put(Msg& m, int at, const std::string& bytes) {
  std::memcpy(m.data() + at, bytes.data(), bytes.size());
}
void PutGbk(Msg& m, int at, int size, const std::string& utf8) {
  platform::WriteGbkField(std::span<uint8_t>(m.data() + at, size), utf8);
}
// Little-endian: the lowest 8 bits go first, so 12345 (0x3039) puts 0x39 at byte 96 and 0x30 at
// byte 97.
void PutU64(Msg& m, int at, uint64_t v) {
  for (int i = 0; i < 8; ++i) m[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

struct Seat {
  uint8_t seat;
  const char* account;
  const char* nickname;
  const char* group;
  const char* level;
  const char* face;
  uint64_t gold;
};
const Seat kSeats[4] = {{2, "alice", "爱丽丝", "红队", "新手", "m3", 12345},
                        {4, "bob", "Bob", "蓝队", "高手", "w2", 30000},
                        {8, "carol", "卡罗", "绿队", "大师", "m5", 70000},
                        {1, "dave", "Dave", "黄队", "宗师", "w1", 0}};

// Every message carries 2 in byte 6, kSeats[0]'s seat, so alice is the local player; the text
// fields are written as GBK at the fixed widths given.
Msg PlayerInfo(const Seat& s) {
  Msg m = Make(20);
  m[6] = 2;  // the local player's seat
  PutGbk(m, 16, 32, s.nickname);
  Put(m, 48, s.face);
  PutU64(m, 96, s.gold);
  PutGbk(m, 112, 16, s.level);
  Put(m, 168, s.account);
  PutGbk(m, 184, 24, s.group);
  m[226] = s.seat;
  m[255] = 1;  // no prop plug-in
  return m;
}

// Replies within ten seconds; no reply gives null.
e2e::AutomationClient::Options Automation() {
  // Retries every 20 ms.
  return {.retryMs = 20, .replyTimeoutMs = 10000, .onFailure = nullptr};
}

class ClientE2E : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the XXXXXX in place, so the template must be a writable array, not a
    // literal.
    char tmpl[] = "/tmp/tarnel-client-e2e-XXXXXX";
    ASSERT_TRUE(::mkdtemp(tmpl));
    runtime_ = tmpl;
    std::string why;
    // The listener appends every window message id it hears to lobbyGot_; the test later waits
    // there for 22 and 771.
    link_ = platform::OpenUnixLobbyLink(loop_, runtime_ + "/quillmere", &why);
    ASSERT_TRUE(link_) << why;
    lobbyWindow_ =
        link_->Listen("Quillmere", [this](const platform::WindowMessage& m) { lobbyGot_.push_back(m.msg); });
    ASSERT_TRUE(lobbyWindow_);
    listenFd_ = ListenLoopback(&port_);
    ASSERT_GE(listenFd_, 0);
  }
  void TearDown() override {
    // SIGKILL followed by waitpid reaps the child even when a step of the test failed part way, so
    // no table outlives the test.
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (conn_ >= 0) ::close(conn_);
    if (listenFd_ >= 0) ::close(listenFd_);
    lobbyWindow_.reset();
    link_.reset();
    std::error_code ec;
    std::filesystem::remove_all(runtime_, ec);
  }

  void Spawn(const std::string& screen) {
    // The fields are separated by '$': account, password, host, port, room name and the rest; the
    // password here is what the test later looks for in /proc.
    const std::string line = "alice$secret$127.0.0.1$" + std::to_string(port_) + "$新手房$0$$0$$$0$$$0$0$";
    automationPath_ = runtime_ + "/automation.sock";
    pid_ = ::fork();
    ASSERT_GE(pid_, 0);
    // ExecTable replaces the child process; everything after this block runs only in the parent.
    if (pid_ == 0) {
      e2e::ExecTable(Bin("tarnel"), line, runtime_, automationPath_, screen);
    }
  }

  // Runs the lobby's loop until `done` or the time is up.
  bool PumpUntil(const std::function<bool()>& done, int timeoutMs) {
    return e2e::PumpUntil(loop_, done, timeoutMs);
  }

  // A short write fails the test; every message is 272 bytes.
  void Send(const Msg& m) { ASSERT_EQ(::write(conn_, m.data(), m.size()), 272); }

  platform::Loop loop_;
  std::unique_ptr<platform::LobbyLink> link_;
  std::unique_ptr<platform::LobbyListener> lobbyWindow_;
  std::vector<uint32_t> lobbyGot_;
  std::string runtime_, automationPath_;
  int listenFd_ = -1, conn_ = -1, port_ = 0;
  pid_t pid_ = -1;
};

TEST_P(ClientE2E, LogsInAndShowsTheFourSeatedPlayers) {
  const std::string screen = GetParam();
  Spawn(screen);

  // The connection and the exact login bytes.
  ASSERT_TRUE(PumpUntil(
      [&] {
        pollfd p{listenFd_, POLLIN, 0};
        return ::poll(&p, 1, 0) > 0;
      },
      15000));
  // Called only after poll has reported the pending connection, so accept4 does not block.
  conn_ = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
  ASSERT_GE(conn_, 0);
  Msg login(272);
  ASSERT_TRUE(ReadExact(conn_, login.data(), 272, 5000));
  Msg expected = Make(18);
  expected[14] = 1;
  Put(expected, 16, "alice");
  Put(expected, 32, "secret");
  // A byte-for-byte comparison: type 18, byte 14 set to 1, account at 16, password at 32, and
  // every other byte zero.
  EXPECT_EQ(login, expected);

  // The lobby heard 22 and, once connected, 771.
  ASSERT_TRUE(PumpUntil(
      [&] {
        // Both ids may arrive in any order and among other messages; each flag stays set once its
        // id is seen.
        bool a = false, b = false;
        for (uint32_t m : lobbyGot_) {
          a = a || m == 22;
          b = b || m == 771;
        }
        return a && b;
      },
      5000));

  // Byte 15 set to 1 is the same byte that RawPlayer in the chat test reads as "seated".
  Msg reply = Make(18);
  reply[15] = 1;
  reply[11] = 15;
  Send(reply);
  for (const Seat& s : kSeats) Send(PlayerInfo(s));

  e2e::AutomationClient automation(Automation());
  ASSERT_TRUE(automation.Connect(automationPath_, 5000));
  json dump;
  // Asks for a fresh dump on each pass until the ticker's last item is the start notice; dump
  // keeps the last reply for the failure message.
  const bool shown = PumpUntil(
      [&] {
        dump = automation.Request({{"cmd", "dump"}});
        const json* line = FindWidget(dump, "MainForm", "Sysmsg(0)");
        return line && (*line)["items"].is_array() && !(*line)["items"].empty() &&
               (*line)["items"].back() == "游戏将在15秒内开始";
      },
      10000);
  ASSERT_TRUE(shown) << dump.dump().substr(0, 2000);

  // Positions: local seat 2; seat 4 opposite... (4 - 2 = position 1), 8 at
  // position 2, 1 at position 3.
  for (int p = 0; p < 4; ++p) {
    SCOPED_TRACE(p);
    const Seat& s = kSeats[p];
    const json* nid = FindWidget(dump, "MainForm", "Nid(" + std::to_string(p) + ")");
    const json* cash = FindWidget(dump, "MainForm", "Cash(" + std::to_string(p) + ")");
    const json* level = FindWidget(dump, "MainForm", "Level(" + std::to_string(p) + ")");
    const json* tou = FindWidget(dump, "MainForm", "Tou(" + std::to_string(p) + ")");
    ASSERT_TRUE(nid && cash && level && tou);
    // For example, kSeats[0] gives "[红队] 爱丽丝".
    EXPECT_EQ((*nid)["caption"], std::string("[") + s.group + "] " + s.nickname);
    EXPECT_EQ((*cash)["caption"], "金币" + std::to_string(s.gold));
    EXPECT_EQ((*level)["caption"], s.level);
    EXPECT_TRUE((*nid)["visible"].get<bool>());
    EXPECT_TRUE((*tou)["visible"].get<bool>());
  }
  // Avatars: "m3" 2, "w2" 11, "m5" 4, "w1" 10.
  const int avatars[4] = {242, 251, 244, 250};
  // Each expected picture number is 240 plus the number in the comment above, e.g. "w2" gives 11
  // and so 251.
  for (int p = 0; p < 4; ++p)
    EXPECT_EQ((*FindWidget(dump, "MainForm", "Tou(" + std::to_string(p) + ")"))["picture"], avatars[p]);

  const json state = automation.Request({{"cmd", "state"}});
  ASSERT_TRUE(state["ok"].get<bool>()) << state.dump();
  EXPECT_TRUE(state["g_bSeated"].get<bool>());
  EXPECT_EQ(state["g_nJoinCount"], 4);
  EXPECT_EQ(state["custom"][0]["seat"], 2);
  EXPECT_EQ(state["custom"][3]["name"], "dave");
  EXPECT_EQ(state["userinfo"][2]["gold"], 70000);
  // The password must appear in neither the state reply nor the widget dump.
  EXPECT_EQ(state.dump().find("secret"), std::string::npos);
  EXPECT_EQ(dump.dump().find("secret"), std::string::npos);
  // Nor its command line, as other local users would read it.
  std::ifstream cmdline("/proc/" + std::to_string(pid_) + "/cmdline", std::ios::binary);
  const std::string args((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
  // /proc/<pid>/cmdline holds the arguments separated by NULs; the table's command line must still
  // hold the account and host but not the password, whose field shows empty here.
  EXPECT_NE(args.find("alice$$127.0.0.1$"), std::string::npos);
  EXPECT_EQ(args.find("secret"), std::string::npos);

  // A picture of the table for a person to look at.
  std::filesystem::create_directories(SCREENSHOT_DIR);
  const std::string png = std::string(SCREENSHOT_DIR) + "/table-" + screen + ".png";
  const json shot = automation.Request({{"cmd", "screenshot"}, {"path", png}, {"form", "MainForm"}});
  EXPECT_TRUE(shot["ok"].get<bool>()) << shot.dump();
}

// Names the cases by the first character of the scale: "1024x768" becomes Full, and "800x600"
// becomes Reduced.
INSTANTIATE_TEST_SUITE_P(Scales, ClientE2E, ::testing::Values("1024x768", "800x600"), [](const auto& info) {
  return std::string(info.param[0] == '1' ? "Full" : "Reduced");
});

}  // namespace
