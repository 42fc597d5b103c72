// Whole games at the table. The reference server runs with three bots and
// one account; the lobby stand-in starts the real tarnel (SDL dummy drivers)
// for it. The first test leaves the client alone in hall mode with two-second
// turns, so that its own time-outs answer the ace call and lead or pass for
// it; the second plays like a person through the automation endpoint
// (cards raised by clicking them, 出牌, 提示, 过). Every game must reach its
// settlement with no message of the client refused by the server.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <vector>

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

std::string Bin(const char* name) {
  const char* dir = std::getenv("TARNEL_BIN");
  return std::string(dir && *dir ? dir : TARNEL_BIN_DIR) + "/" + name;
}

// A child process with its standard output read line by line.
struct Child {
  pid_t pid = -1;
  int out = -1;
  std::string pending;
  std::vector<std::string> lines;

  bool Start(const std::vector<std::string>& argv,
             const std::vector<std::pair<std::string, std::string>>& env, const std::string& input = "") {
    int o[2], i[2];
    if (::pipe(o) != 0 || ::pipe(i) != 0) return false;
    pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) {
      ::dup2(o[1], 1);
      ::dup2(i[0], 0);
      ::close(o[0]);
      ::close(i[1]);
      ::setpgid(0, 0);
      for (const auto& [k, v] : env) ::setenv(k.c_str(), v.c_str(), 1);
      std::vector<char*> args;
      for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      ::execv(args[0], args.data());
      ::_exit(127);
    }
    ::close(o[1]);
    ::close(i[0]);
    if (!input.empty() && ::write(i[1], input.data(), input.size()) < 0) return false;
    ::close(i[1]);
    out = o[0];
    ::fcntl(out, F_SETFL, O_NONBLOCK);
    return true;
  }
  // Reads what arrived; true when a line containing `text` has been seen.
  bool Poll(int waitMs = 0) {
    pollfd p{out, POLLIN, 0};
    if (out >= 0 && ::poll(&p, 1, waitMs) > 0) {
      char buf[4096];
      ssize_t n;
      while ((n = ::read(out, buf, sizeof buf)) > 0) pending.append(buf, static_cast<size_t>(n));
      size_t at;
      while ((at = pending.find('\n')) != std::string::npos) {
        lines.push_back(pending.substr(0, at));
        pending.erase(0, at + 1);
      }
    }
    return true;
  }
  int Count(const std::string& text) const {
    int n = 0;
    for (const auto& l : lines) n += l.find(text) != std::string::npos;
    return n;
  }
  std::string Log() const {
    std::string s;
    for (const auto& l : lines) s += l + "\n";
    return s;
  }
  int Wait() {
    int status = 0;
    if (pid > 0) ::waitpid(pid, &status, 0);
    pid = -1;
    return status;
  }
  void Stop() {
    if (pid > 0) {
      ::kill(-pid, SIGTERM);
      for (int k = 0; k < 50; ++k) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid) {
          pid = -1;
          break;
        }
        ::usleep(20000);
      }
      if (pid > 0) {
        ::kill(-pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
      }
      pid = -1;
    }
    if (out >= 0) ::close(out);
    out = -1;
  }
};

class AutomationClient {
 public:
  bool Connect(const std::string& path, int timeoutMs) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Clock::now() < end) {
      fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_un a{};
      a.sun_family = AF_UNIX;
      std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
      if (::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return true;
      ::close(fd_);
      fd_ = -1;
      ::usleep(50000);
    }
    return false;
  }
  ~AutomationClient() {
    if (fd_ >= 0) ::close(fd_);
  }
  json Request(const json& req) {
    const std::string line = req.dump() + "\n";
    if (::write(fd_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return json::object();
    std::string out;
    char ch;
    const auto end = Clock::now() + std::chrono::seconds(20);
    while (Clock::now() < end) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 200) <= 0) continue;
      if (::read(fd_, &ch, 1) != 1) return json::object();
      if (ch == '\n') return json::parse(out, nullptr, false);
      out += ch;
    }
    return json::object();
  }
  bool Ok(const json& req) {
    const json r = Request(req);
    return r.is_object() && r.value("ok", false);
  }

 private:
  int fd_ = -1;
};

const json* FindWidget(const json& dump, const std::string& form, const std::string& name) {
  if (!dump.contains("forms")) return nullptr;
  for (const json& f : dump["forms"])
    if (f["name"] == form)
      for (const json& w : f["widgets"])
        if (w["name"] == name) return &w;
  return nullptr;
}

bool FormVisible(const json& dump, const std::string& name) {
  if (!dump.contains("forms")) return false;
  for (const json& f : dump["forms"])
    if (f["name"] == name) return f.value("visible", false);
  return false;
}

int GamesWanted(int fallback) {
  const char* v = std::getenv("TARNEL_PLAY_GAMES");
  return v && std::atoi(v) > 0 ? std::atoi(v) : fallback;
}

class PlayE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/tarnel-play-e2e-XXXXXX";
    ASSERT_TRUE(::mkdtemp(tmpl));
    dir_ = tmpl;
    ::chmod(dir_.c_str(), 0700);
    // The account the lobby logs in with.
    Child add;
    ASSERT_TRUE(
        add.Start({Bin("tarnel-server"), "--add-account", dir_ + "/accounts", "alice"}, {}, "pw12345\n"));
    ASSERT_EQ(add.Wait(), 0);
    add.Stop();
  }
  void TearDown() override {
    lobby_.Stop();
    server_.Stop();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  // The server on a port the client's 16-bit launch field can carry.
  void StartServer(int turnSeconds) {
    std::mt19937 rng(static_cast<unsigned>(::getpid()) ^
                     static_cast<unsigned>(Clock::now().time_since_epoch().count()));
    for (int attempt = 0; attempt < 20; ++attempt) {
      port_ = 20000 + static_cast<int>(rng() % 12000);
      ASSERT_TRUE(
          server_.Start({Bin("tarnel-server"), "--listen", "127.0.0.1:" + std::to_string(port_), "--bots",
                         "--accounts", dir_ + "/accounts", "--turn-seconds", std::to_string(turnSeconds),
                         "--think-ms", "50", "--seed", std::to_string(7 + attempt)},
                        {}));
      const auto end = Clock::now() + std::chrono::seconds(10);
      while (Clock::now() < end && server_.lines.empty()) server_.Poll(100);
      if (!server_.lines.empty() && server_.lines[0].rfind("listening on", 0) == 0) return;
      server_.Stop();
      server_ = Child{};
    }
    FAIL() << "the server did not start";
  }

  void StartTable(bool hall) {
    automationPath_ = dir_ + "/automation.sock";
    std::vector<std::string> argv = {Bin("tarnel-lobby"),
                                     "--caption",
                                     hall ? "TestHall" : "Quillmere",
                                     "--server",
                                     "127.0.0.1:" + std::to_string(port_),
                                     "--user",
                                     "alice",
                                     "--password",
                                     "pw12345"};
    if (hall) argv.push_back("--hall");
    argv.push_back("--");
    argv.push_back(Bin("tarnel"));
    ASSERT_TRUE(lobby_.Start(argv, {{"XDG_RUNTIME_DIR", dir_},
                                    {"SDL_VIDEODRIVER", "dummy"},
                                    {"SDL_AUDIODRIVER", "dummy"},
                                    {"TARNEL_SCREEN", "1024x768"},
                                    {"TARNEL_AUTOMATION", automationPath_}}));
    ASSERT_TRUE(automation_.Connect(automationPath_, 20000));
    // Seated: the start button can be pressed.
    ASSERT_TRUE(Until([&] { return server_.Count("alice sits at seat") > 0; }, 20000)) << server_.Log();
    ASSERT_TRUE(Until(
        [&] {
          const json s = automation_.Request({{"cmd", "state"}});
          return s.value("g_bSeated", false) && s["g_AnNiuState"][2] == 0;
        },
        20000));
    ASSERT_TRUE(automation_.Ok({{"cmd", "click"}, {"widget", "AnNiu(2)"}}));
  }

  bool Until(const std::function<bool()>& done, int timeoutMs, const std::function<void()>& each = {}) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Clock::now() < end) {
      server_.Poll(0);
      lobby_.Poll(0);
      if (done()) return true;
      if (each) each();
      ::usleep(100000);
    }
    server_.Poll(0);
    return done();
  }

  int GamesOver() const { return server_.Count(" over, multiple "); }

  void ExpectNothingRefused() {
    EXPECT_EQ(server_.Count("refused from seat"), 0) << server_.Log();
    EXPECT_EQ(server_.Count("message refused by the table"), 0) << server_.Log();
  }

  void Screenshot(const std::string& name) {
    std::filesystem::create_directories(SCREENSHOT_DIR);
    automation_.Request({{"cmd", "screenshot"},
                         {"path", std::string(SCREENSHOT_DIR) + "/" + name + ".png"},
                         {"form", "MainForm"}});
  }

  std::string dir_, automationPath_;
  int port_ = 0;
  Child server_, lobby_;
  AutomationClient automation_;
};

// Two-second turns: the call clock declines, a leading time-out plays the
// hint's lowest group (or the lowest card), a following time-out passes.
TEST_F(PlayE2E, HallModeTimeOutsPlayWholeGamesWithoutRefusals) {
  StartServer(2);
  StartTable(true);
  const int games = GamesWanted(2);
  // Each game's four records reach the settlement (its game count; the
  // window itself stays hidden once repeated time-outs sent the table away).
  ASSERT_TRUE(Until([&] { return GamesOver() >= games; }, 150000 * games)) << server_.Log();
  EXPECT_TRUE(Until(
      [&] {
        return automation_.Request({{"cmd", "state"}}).value("g_nGameCount", 0) >= games;
      },
      20000));
  // The client answered its own ace calls and turns: the server never had
  // to act for a connected player.
  EXPECT_EQ(server_.Count("the server plays"), 0);
  ExpectNothingRefused();
  Screenshot("play-hall-settled");
}

// A person's game: raise cards by clicking them and press 出牌 when leading;
// when following, 过 on the first turn, then 提示 and 出牌 (the hint passes by
// itself when nothing beats the table).
TEST_F(PlayE2E, PersonPlaysAGameThroughTheAutomationEndpoint) {
  StartServer(20);
  StartTable(false);
  int raisedByClick = 0, played = 0, hinted = 0, passed = 0, calls = 0;
  int lastHand = -1;
  auto turn = [&] {
    const json s = automation_.Request({{"cmd", "state"}});
    if (!s.is_object() || !s.contains("custom")) return;
    const json dump = automation_.Request({{"cmd", "dump"}});
    // The ace call: show the cards when offered.
    const json* call = FindWidget(dump, "MainForm", "jiaoPai(0)");
    if (call && (*call)["visible"].get<bool>()) {
      if (automation_.Ok({{"cmd", "click"}, {"widget", "jiaoPai(0)"}})) ++calls;
      return;
    }
    if (!s.value("g_bMyTurn", false) || !s.value("g_bCanPlay", false)) return;
    const int cardTop = s["g_CardTop"];
    const int hand = s["custom"][0]["cardNum"];
    if (s["g_TableType"] == 0) {
      // Leading: click the rightmost (lowest) hand card, then 出牌.
      std::string lowest;
      int bestLeft = -1;
      for (int i = 0; i < 14; ++i) {
        const json* w = FindWidget(dump, "MainForm", "cardImage0(" + std::to_string(i) + ")");
        if (!w || !(*w)["visible"].get<bool>() || (*w)["top"] != cardTop) continue;
        if ((*w)["left"].get<int>() > bestLeft) {
          bestLeft = (*w)["left"];
          lowest = "cardImage0(" + std::to_string(i) + ")";
        }
      }
      if (lowest.empty()) return;
      if (automation_.Ok({{"cmd", "mouse"}, {"widget", lowest}, {"button", "left"}, {"action", "down"}})) {
        automation_.Request({{"cmd", "mouse"}, {"widget", lowest}, {"button", "left"}, {"action", "up"}});
        const json after = automation_.Request({{"cmd", "dump"}});
        const json* w = FindWidget(after, "MainForm", lowest);
        if (w && (*w)["top"].get<int>() < cardTop) ++raisedByClick;
      }
      if (automation_.Ok({{"cmd", "click"}, {"widget", "Operation(0)"}})) ++played;
    } else if (passed == 0) {
      if (automation_.Ok({{"cmd", "click"}, {"widget", "Operation(2)"}})) ++passed;
    } else {
      if (automation_.Ok({{"cmd", "click"}, {"widget", "Operation(1)"}})) ++hinted;
      // 出牌 is still there when the hint raised a candidate.
      if (automation_.Ok({{"cmd", "click"}, {"widget", "Operation(0)"}})) ++played;
    }
    // A refused play would leave the notice up: none may appear.
    EXPECT_FALSE(FormVisible(automation_.Request({{"cmd", "dump"}}), "ChuPai"));
    lastHand = hand;
  };
  ASSERT_TRUE(Until([&] { return GamesOver() >= 1; }, 300000, turn)) << server_.Log();
  (void)lastHand;
  EXPECT_GT(raisedByClick, 0);
  EXPECT_GT(played, 0);
  EXPECT_GT(hinted, 0);
  EXPECT_EQ(passed, 1);
  EXPECT_EQ(server_.Count("the server plays"), 0);
  ExpectNothingRefused();
  EXPECT_TRUE(Until([&] { return FormVisible(automation_.Request({{"cmd", "dump"}}), "Score"); }, 20000));
  EXPECT_EQ(automation_.Request({{"cmd", "state"}}).value("g_nGameCount", 0), 1);
  Screenshot("play-person-settled");
  (void)calls;
}

}  // namespace
