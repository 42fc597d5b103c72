// Faults around a running table, each in a few seconds. The real tarnel (SDL
// dummy drivers, a copy in this test's own program folder) is started with a
// lobby command line; this test is its game server (a scripted one on
// loopback, speaking 272-byte messages) and its lobby window "Quillmere",
// and watches it through the automation endpoint and its standard error:
// - a server that sends garbage and half a message and then closes;
// - a server that stops reading while the player sends faster than the
//   table may;
// - a lobby window that disappears while the table runs;
// - a records file that cannot be written;
// - fonts that are missing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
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
#include "support/msg_builders.h"

namespace {

namespace fs = std::filesystem;
using e2e::Clock;
using e2e::FindForm;
using e2e::FindWidget;
using e2e::FormVisible;
using e2e::json;
using protocol::Msg;
using testing_client::Make;
using testing_client::Player;
using testing_client::PutGbk;

// A system chat line (sender 0): shown as it is in the chat history.
Msg SystemLine(const std::string& text) {
  Msg m = Make(19);
  PutGbk(m, 16, 200, text);
  return m;
}

// The items of a list widget, empty when there is none.
std::vector<std::string> Items(const json& dump, const std::string& form, const std::string& name) {
  std::vector<std::string> out;
  const json* w = FindWidget(dump, form, name);
  if (w && (*w)["items"].is_array())
    for (const json& i : (*w)["items"]) out.push_back(i.get<std::string>());
  return out;
}
bool Holds(const std::vector<std::string>& items, const std::string& text) {
  for (const std::string& i : items)
    if (i.find(text) != std::string::npos) return true;
  return false;
}

class FaultsE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/tarnel-faults-e2e-XXXXXX";
    ASSERT_TRUE(::mkdtemp(tmpl));
    dir_ = tmpl;
    program_ = dir_ + "/program";
    std::string why;
    link_ = platform::OpenUnixLobbyLink(loop_, dir_ + "/quillmere", &why);
    ASSERT_TRUE(link_) << why;
    lobbyWindow_ = link_->Listen("Quillmere", [](const platform::WindowMessage&) {});
    ASSERT_TRUE(lobbyWindow_);
  }

  void TearDown() override {
    // In the sanitizer build a report ends the program (or its exit status)
    // and is written here.
    const std::string log = Log();
    EXPECT_EQ(log.find("Sanitizer"), std::string::npos) << log;
    EXPECT_EQ(log.find("runtime error"), std::string::npos) << log;
    if (pid_ > 0) {
      ::kill(-pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (conn_ >= 0) ::close(conn_);
    if (listenFd_ >= 0) ::close(listenFd_);
    lobbyWindow_.reset();
    link_.reset();
    std::error_code ec;
    fs::permissions(program_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir_, ec);
  }

  // The game server's socket on a port the 16-bit launch field can carry;
  // `receiveBuffer` > 0 keeps the window it offers small.
  void Listen(int receiveBuffer = 0) {
    std::mt19937 rng(static_cast<unsigned>(::getpid()) ^
                     static_cast<unsigned>(Clock::now().time_since_epoch().count()));
    for (int attempt = 0; attempt < 200; ++attempt) {
      const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      if (receiveBuffer > 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      port_ = 20000 + static_cast<int>(rng() % 12000);
      a.sin_port = htons(static_cast<uint16_t>(port_));
      if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd, 2) == 0) {
        listenFd_ = fd;
        return;
      }
      ::close(fd);
    }
    FAIL() << "no port to listen on";
  }

  // Copies `program` into the program folder (where its records file goes),
  // lets `prepare` change that folder, and starts it with its output in
  // client.log.
  void Spawn(const std::string& program, const std::vector<std::pair<std::string, std::string>>& env = {},
             const std::function<void()>& prepare = {}) {
    std::error_code ec;
    fs::create_directories(program_, ec);
    ASSERT_FALSE(ec) << ec.message();
    fs::copy_file(e2e::Bin(program.c_str()), program_ + "/tarnel", fs::copy_options::overwrite_existing, ec);
    ASSERT_FALSE(ec) << program << ": " << ec.message();
    // Its sounds, in the build's common/ beside the program folder.
    fs::create_directory_symlink(fs::absolute(e2e::Bin("tarnel")).parent_path() / ".." / "common",
                                 dir_ + "/common", ec);
    if (prepare) prepare();
    const std::string line = "alice$secret$127.0.0.1$" + std::to_string(port_) + "$新手房$0$$0$$$0$$$0$0$";
    automationPath_ = dir_ + "/automation.sock";
    const std::string log = dir_ + "/client.log";
    const std::string bin = program_ + "/tarnel";
    pid_ = ::fork();
    ASSERT_GE(pid_, 0);
    if (pid_ == 0) {
      ::setpgid(0, 0);
      const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(out, 1);
      ::dup2(out, 2);
      e2e::ExecTable(bin, line, dir_, automationPath_, "1024x768", env);
    }
  }

  // Runs the lobby window's loop until `done` or the time is up.
  bool PumpUntil(const std::function<bool()>& done, int timeoutMs) {
    return e2e::PumpUntil(loop_, done, timeoutMs);
  }

  // The next connection and its first message (the login, or the
  // reconnection).
  bool Accept(Msg* first) {
    if (!PumpUntil(
            [&] {
              pollfd p{listenFd_, POLLIN, 0};
              return ::poll(&p, 1, 0) > 0;
            },
            15000))
      return false;
    if (conn_ >= 0) ::close(conn_);
    conn_ = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    return conn_ >= 0 && Read(first->data(), first->size(), 5000);
  }

  bool Read(uint8_t* out, size_t n, int timeoutMs) {
    size_t got = 0;
    return PumpUntil(
        [&] {
          pollfd p{conn_, POLLIN, 0};
          while (got<n&& ::poll(&p, 1, 0)> 0) {
            const ssize_t r = ::read(conn_, out + got, n - got);
            if (r <= 0) return false;
            got += static_cast<size_t>(r);
          }
          return got == n;
        },
        timeoutMs);
  }

  void Send(const Msg& m) { ASSERT_EQ(::write(conn_, m.data(), m.size()), 272); }
  void SendBytes(const std::vector<uint8_t>& b) {
    ASSERT_EQ(::write(conn_, b.data(), b.size()), static_cast<ssize_t>(b.size()));
  }

  // Logged in and seated at seat 2 with three others; the automation
  // endpoint connected.
  void Seat() {
    Msg login{};
    ASSERT_TRUE(Accept(&login)) << Log();
    ASSERT_EQ(login[3], 18);
    Send(testing_client::LoginReply(1, 15));
    const char* names[] = {"alice", "bob", "carol", "dave"};
    const char* nicknames[] = {"爱丽丝", "Bob", "卡罗", "Dave"};
    int i = 0;
    for (uint8_t seat : {2, 4, 8, 1}) {
      Send(Player{.ownSeat = 2, .seat = seat, .account = names[i], .nickname = nicknames[i], .noPlugin = true}
               .Build());
      ++i;
    }
    ASSERT_TRUE(automation_.Connect(automationPath_, 10000)) << Log();
    ASSERT_TRUE(PumpUntil(
        [&] {
          const json s = State();
          return s.value("g_bSeated", false) && s.value("g_nJoinCount", 0) == 4;
        },
        10000))
        << Log();
  }

  // Writes the requests at once on a connection of their own; the number of
  // them answered "ok".
  int Pipelined(const std::vector<json>& requests) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::snprintf(a.sun_path, sizeof a.sun_path, "%s", automationPath_.c_str());
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      ::close(fd);
      return -1;
    }
    std::string all;
    for (const json& r : requests) all += r.dump() + "\n";
    int ok = -1;
    if (::write(fd, all.data(), all.size()) == static_cast<ssize_t>(all.size())) {
      std::string replies;
      size_t lines = 0;
      PumpUntil(
          [&] {
            char buf[4096];
            pollfd p{fd, POLLIN, 0};
            while (::poll(&p, 1, 0) > 0) {
              const ssize_t n = ::read(fd, buf, sizeof buf);
              if (n <= 0) return true;
              replies.append(buf, static_cast<size_t>(n));
            }
            lines = static_cast<size_t>(std::count(replies.begin(), replies.end(), '\n'));
            return lines >= requests.size();
          },
          20000);
      ok = 0;
      for (size_t at = 0, nl; (nl = replies.find('\n', at)) != std::string::npos; at = nl + 1)
        ok += json::parse(replies.substr(at, nl - at), nullptr, false).value("ok", false) ? 1 : 0;
    }
    ::close(fd);
    return ok;
  }

  json State() { return automation_.Request({{"cmd", "state"}}); }
  json Dump() { return automation_.Request({{"cmd", "dump"}}); }
  bool Ok(const json& req) { return automation_.Ok(req); }

  // The exit status once the program has ended, nothing while it runs.
  std::optional<int> WaitExit(int timeoutMs) {
    int status = 0;
    if (PumpUntil([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; }, timeoutMs)) {
      pid_ = -1;
      return status;
    }
    return std::nullopt;
  }
  bool Running() { return pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0; }

  std::string Log() const {
    std::ifstream f(dir_ + "/client.log");
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  }

  void Screenshot(const std::string& name, const std::string& form = "MainForm") {
    fs::create_directories(SCREENSHOT_DIR);
    const json shot = automation_.Request(
        {{"cmd", "screenshot"}, {"path", std::string(SCREENSHOT_DIR) + "/" + name + ".png"}, {"form", form}});
    EXPECT_TRUE(shot.is_object() && shot.value("ok", false)) << shot.dump();
  }

  platform::Loop loop_;
  std::unique_ptr<platform::LobbyLink> link_;
  std::unique_ptr<platform::LobbyListener> lobbyWindow_;
  std::string dir_, program_, automationPath_;
  int listenFd_ = -1, conn_ = -1, port_ = 0;
  pid_t pid_ = -1;
  e2e::AutomationClient automation_{{.retryMs = 20, .replyTimeoutMs = 10000, .onFailure = nullptr}};
};

// Whole frames of junk of the types the table handles (and some it does
// not), a line the server means, then the first half of another line, and
// the server closes. The table must read the line in its frame, never show
// the half, notice the loss and reconnect; the reply to its reconnection must
// be read from the first byte of the new connection.
TEST_F(FaultsE2E, GarbageAndHalfAMessageThenCloseReconnectsInFrame) {
  Listen();
  Spawn("tarnel-fast-reconnect");
  Seat();
  if (HasFatalFailure()) return;

  // Not the types that end the table by the rules when they name it (16,
  // 18, 21, 29) or the notice that hands it back to the lobby (22).
  std::mt19937 rng(18);
  for (uint8_t type : {0, 1, 2, 3, 6, 9, 19, 20, 23, 44, 45, 46, 91, 92, 200, 255}) {
    Msg junk{};
    for (auto& b : junk) b = static_cast<uint8_t>(rng());
    junk[3] = type;
    Send(junk);
  }
  Msg meant = SystemLine("乱码之后的一句");
  meant[260] = 0x5A;
  meant[261] = 0xA5;
  Send(meant);
  const Msg half = SystemLine("只到一半的一句");
  SendBytes({half.begin(), half.begin() + 136});
  ASSERT_TRUE(PumpUntil([&] { return Holds(Items(Dump(), "Talk", "Text1"), "乱码之后的一句"); }, 10000))
      << Log();
  ::shutdown(conn_, SHUT_RDWR);
  ::close(conn_);
  conn_ = -1;

  // The loss is noticed and the reconnection comes with the token of the
  // last message read.
  Msg again{};
  ASSERT_TRUE(Accept(&again)) << Log();
  EXPECT_EQ(again[3], 28);
  EXPECT_EQ(again[14], 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(again.data()) + 16), "alice");
  EXPECT_EQ(again[260], 0x5A);
  EXPECT_EQ(again[261], 0xA5);
  Msg reply = Make(29);
  reply[15] = 1;
  Send(reply);
  EXPECT_TRUE(PumpUntil(
      [&] {
        const json s = State();
        return s.value("g_bReconnected", false) && s.value("g_bSeated", false) &&
               Holds(Items(Dump(), "MainForm", "Sysmsg(0)"), "正在重连服务器，请等待...！");
      },
      10000))
      << Log();
  const json dump = Dump();
  EXPECT_FALSE(Holds(Items(dump, "Talk", "Text1"), "只到一半"));
  EXPECT_TRUE(dump["messageBoxes"].empty()) << dump["messageBoxes"].dump();
  EXPECT_TRUE(Running());
  Screenshot("faults-garbage-reconnected");
}

// The server stops reading after the login. The player sends lines faster
// than the table may send (one message a tick): the send ring fills, the
// lines past its 127 messages are refused and counted, and the pump goes on
// into a socket whose kernel buffer is full. Meanwhile the table still
// reads the server, shows what it says and answers its automation. When the
// server reads again, every line the ring took arrives once, in order.
TEST_F(FaultsE2E, ServerThatStopsReadingLosesNothingTheRingTook) {
  Listen(1);
  Spawn("tarnel-small-sendbuf");
  Seat();
  if (HasFatalFailure()) return;

  // All the lines in one write to the endpoint, which handles what one read
  // brought before the next tick: faster than any hand, and the same on a
  // slow machine.
  constexpr int kLines = 160;
  std::vector<json> burst;
  for (int k = 1; k <= kLines; ++k) {
    burst.push_back({{"cmd", "text"}, {"widget", "Chat"}, {"text", "第" + std::to_string(k) + "句"}});
    burst.push_back({{"cmd", "click"}, {"widget", "AnNiu(0)"}});
  }
  ASSERT_EQ(Pipelined(burst), 2 * kLines);
  const int refused = State().value("sendOverflows", 0);
  EXPECT_GE(refused, kLines - 127) << "the ring never filled";

  Send(SystemLine("服务器还在说话"));
  EXPECT_TRUE(PumpUntil([&] { return Holds(Items(Dump(), "Talk", "Text1"), "服务器还在说话"); }, 10000));
  Screenshot("faults-server-stopped-reading");
  // The pump empties the ring into the socket at one message a tick.
  ASSERT_TRUE(PumpUntil([&] { return State().value("sendHeld", -1) == 0; }, 20000)) << Log();
  int waiting = 0;
  ::ioctl(conn_, FIONREAD, &waiting);
  EXPECT_LT(waiting, (kLines - refused) * 272) << "nothing backed up in the table";
  EXPECT_TRUE(Running());

  // Reading again: the keep-alives in between, and every line taken.
  ASSERT_TRUE(Ok({{"cmd", "text"}, {"widget", "Chat"}, {"text", "最后一句"}}));
  ASSERT_TRUE(Ok({{"cmd", "click"}, {"widget", "AnNiu(0)"}}));
  std::vector<int> numbers;
  bool last = false;
  Msg m{};
  while (!last && Read(m.data(), m.size(), 20000)) {
    if (m[3] != 19) continue;
    const std::string text = platform::ReadGbkField(m, 16, 200);
    if (text.find("最后一句") != std::string::npos) last = true;
    const size_t at = text.find("第");
    if (at != std::string::npos) numbers.push_back(std::atoi(text.c_str() + at + 3));
  }
  EXPECT_TRUE(last) << Log();
  EXPECT_EQ(static_cast<int>(numbers.size()), kLines - refused);
  for (size_t i = 1; i < numbers.size(); ++i) EXPECT_LT(numbers[i - 1], numbers[i]) << i;
  // The lines before the ring first filled all made it.
  for (int k = 0; k < 100 && k < static_cast<int>(numbers.size()); ++k) EXPECT_EQ(numbers[k], k + 1);
  EXPECT_EQ(State().value("sendOverflows", 0), refused);
}

// The lobby window goes away while the table runs. The table goes on until
// the next moment it looks for the lobby (the boss key, a restore of its
// window, a lost connection): then it ends at once, with status 0, and
// takes its own window endpoint with it.
class LobbyGoneE2E : public FaultsE2E, public ::testing::WithParamInterface<const char*> {};

TEST_P(LobbyGoneE2E, TheNextLookForTheLobbyEndsTheTableCleanly) {
  const std::string how = GetParam();
  Listen();
  Spawn("tarnel");
  Seat();
  if (HasFatalFailure()) return;
  lobbyWindow_.reset();
  // Still running: the table has no reason to look yet.
  Send(SystemLine("大厅没了"));
  ASSERT_TRUE(PumpUntil([&] { return Holds(Items(Dump(), "Talk", "Text1"), "大厅没了"); }, 10000)) << Log();
  if (how == "F1") {
    automation_.Request({{"cmd", "key"}, {"widget", "Pic1"}, {"key", "F1"}});
  } else if (how == "restore") {
    ASSERT_TRUE(Ok({{"cmd", "window"}, {"action", "minimize"}}));
    ASSERT_TRUE(Running());
    automation_.Request({{"cmd", "window"}, {"action", "restore"}});
  } else {
    ::shutdown(conn_, SHUT_RDWR);
  }
  const std::optional<int> status = WaitExit(10000);
  ASSERT_TRUE(status) << "still running\n" << Log();
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status << "\n" << Log();
  EXPECT_FALSE(fs::exists(dir_ + "/quillmere/" + platform::EndpointName("Tarnel")));
}

INSTANTIATE_TEST_SUITE_P(Moments, LobbyGoneE2E, ::testing::Values("F1", "restore", "ServerCloses"),
                         [](const auto& info) { return std::string(info.param); });

// The records file cannot be written (or is read-only): the settlement is
// shown all the same, and the records button shows it again as it was.
struct RecordsCase {
  const char* name;
  std::function<void(const std::string& program)> spoil;
};

void PrintTo(const RecordsCase& c, std::ostream* os) {
  *os << c.name;
}

class RecordsE2E : public FaultsE2E, public ::testing::WithParamInterface<RecordsCase> {};

TEST_P(RecordsE2E, TheSettlementIsShownAndShownAgain) {
  Listen();
  Spawn("tarnel", {}, [&] { GetParam().spoil(program_); });
  Seat();
  if (HasFatalFailure()) return;
  for (uint8_t seat : {2, 4, 8, 1}) {
    const bool win = seat == 2 || seat == 8;
    Send(testing_client::Result{
        .seat = seat, .rank = 1, .result = static_cast<uint8_t>(win ? 1 : 2), .total = 300, .final = 300}
             .Build());
  }
  ASSERT_TRUE(PumpUntil([&] { return FormVisible(Dump(), "Score"); }, 10000)) << Log();
  // What the settlement window shows: names and every list. A blank line
  // comes back from the file as one space.
  auto trimmed = [](std::string s) {
    s.erase(0, s.find_first_not_of(' '));
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
  };
  auto content = [&] {
    const json dump = Dump();
    std::vector<std::string> all;
    for (int i = 0; i < 4; ++i)
      all.push_back((*FindWidget(dump, "Score", "ID(" + std::to_string(i) + ")"))["caption"]);
    for (int j = 0; j < 8; ++j)
      for (const std::string& line : Items(dump, "Score", "State(" + std::to_string(j) + ")"))
        all.push_back(trimmed(line));
    return all;
  };
  const std::vector<std::string> shown = content();
  EXPECT_TRUE(Holds(shown, "爱丽丝"));
  EXPECT_GT(shown.size(), 8u);
  Screenshot(std::string("faults-records-") + GetParam().name, "Score");
  // The records button hides it, and shows the game again from the records.
  ASSERT_TRUE(Ok({{"cmd", "click"}, {"widget", "AnNiu(5)"}}));
  ASSERT_FALSE(FormVisible(Dump(), "Score"));
  ASSERT_TRUE(Ok({{"cmd", "click"}, {"widget", "AnNiu(5)"}}));
  ASSERT_TRUE(FormVisible(Dump(), "Score"));
  EXPECT_EQ(content(), shown);
  EXPECT_TRUE(Running());
}

INSTANTIATE_TEST_SUITE_P(
    Spoilt, RecordsE2E,
    ::testing::Values(RecordsCase{"ReadOnlyFile",
                                  [](const std::string& p) {
                                    std::ofstream(p + "/info.qm") << "[juNum:7]\r\nname( 0 )=old\r\n";
                                    fs::permissions(p + "/info.qm", fs::perms::owner_read);
                                  }},
                      RecordsCase{"ReadOnlyFolder",
                                  [](const std::string& p) {
                                    fs::permissions(p, fs::perms::owner_read | fs::perms::owner_exec);
                                  }},
                      RecordsCase{"Directory",
                                  [](const std::string& p) { fs::create_directory(p + "/info.qm"); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Fonts missing: fontconfig sees only the fonts of a folder of this test.
// Without a Chinese face the table draws with any face it finds; without
// any, it draws no text. Either way it runs, and says on its standard error
// what is missing and what to install.
struct FontCase {
  const char* name;
  const char* font;  // linked into the folder; nullptr: none
  const char* said;
};

void PrintTo(const FontCase& c, std::ostream* os) {
  *os << c.name;
}

class FontsE2E : public FaultsE2E, public ::testing::WithParamInterface<FontCase> {};

TEST_P(FontsE2E, TheTableRunsAndSaysWhatIsMissing) {
  const FontCase& c = GetParam();
  const std::string fonts = dir_ + "/fonts";
  fs::create_directories(fonts);
  if (c.font) {
    if (!fs::exists(c.font)) GTEST_SKIP() << c.font << " is not installed (scripts/deps.sh installs it)";
    fs::create_symlink(c.font, fonts + "/" + fs::path(c.font).filename().string());
  }
  std::ofstream(dir_ + "/fonts.conf")
      << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
      << "<fontconfig><dir>" << fonts << "</dir><cachedir>" << dir_ << "/fontcache</cachedir></fontconfig>\n";
  Listen();
  Spawn("tarnel", {{"FONTCONFIG_FILE", dir_ + "/fonts.conf"}});
  Seat();
  if (HasFatalFailure()) return;
  const std::string log = Log();
  EXPECT_NE(log.find(c.said), std::string::npos) << log;
  EXPECT_NE(log.find("fonts-wqy-microhei"), std::string::npos) << log;
  const json dump = Dump();
  const json* nid = FindWidget(dump, "MainForm", "Nid(0)");
  ASSERT_TRUE(nid);
  EXPECT_NE((*nid)["caption"].get<std::string>().find("爱丽丝"), std::string::npos);
  Screenshot(std::string("faults-fonts-") + c.name);
  EXPECT_TRUE(Running());
}

INSTANTIATE_TEST_SUITE_P(
    Missing, FontsE2E,
    ::testing::Values(
        FontCase{"NoChineseFace", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                 "no font with Chinese characters was found; the text is drawn with DejaVu Sans"},
        FontCase{"NoFontAtAll", nullptr, "no usable font was found, so no text is drawn"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
