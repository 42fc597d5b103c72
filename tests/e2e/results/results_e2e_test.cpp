// Five games at a table of three bots, played by the client's own time-outs
// in hall mode: the record window then lists games 1 to 5, each column's
// entries are the final scores the server settled, the totals are their
// sums, and a double click on game 2 shows that game's settlement again.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <random>
#include <regex>
#include <string>
#include <vector>

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

std::string Bin(const char* name) {
  const char* dir = std::getenv("TARNEL_BIN");
  return std::string(dir && *dir ? dir : TARNEL_BIN_DIR) + "/" + name;
}

// A child process in its own process group, its output read line by line.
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
  void Poll(int waitMs = 0) {
    pollfd p{out, POLLIN, 0};
    if (out < 0 || ::poll(&p, 1, waitMs) <= 0) return;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(out, buf, sizeof buf)) > 0) pending.append(buf, static_cast<size_t>(n));
    size_t at;
    while ((at = pending.find('\n')) != std::string::npos) {
      lines.push_back(pending.substr(0, at));
      pending.erase(0, at + 1);
    }
  }
  std::vector<std::string> Matching(const std::string& text) const {
    std::vector<std::string> out;
    for (const auto& l : lines)
      if (l.find(text) != std::string::npos) out.push_back(l);
    return out;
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
      for (int k = 0; k < 50 && pid > 0; ++k) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid) pid = -1;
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

const json* FindForm(const json& dump, const std::string& name) {
  if (!dump.contains("forms")) return nullptr;
  for (const json& f : dump["forms"])
    if (f["name"] == name) return &f;
  return nullptr;
}

const json* FindWidget(const json& dump, const std::string& form, const std::string& name) {
  const json* f = FindForm(dump, form);
  if (!f) return nullptr;
  for (const json& w : (*f)["widgets"])
    if (w["name"] == name) return &w;
  return nullptr;
}

std::vector<std::string> Items(const json& dump, const std::string& form, const std::string& name) {
  const json* w = FindWidget(dump, form, name);
  if (!w || !w->contains("items") || !(*w)["items"].is_array()) return {};
  return (*w)["items"].get<std::vector<std::string>>();
}

std::string Caption(const json& dump, const std::string& form, const std::string& name) {
  const json* w = FindWidget(dump, form, name);
  return w && w->contains("caption") && (*w)["caption"].is_string() ? (*w)["caption"].get<std::string>() : "";
}

long long Signed(const std::string& s) {
  return std::stoll(s);
}

class ResultsE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/tarnel-results-e2e-XXXXXX";
    ASSERT_TRUE(::mkdtemp(tmpl));
    dir_ = tmpl;
    ::chmod(dir_.c_str(), 0700);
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

  void StartServer() {
    std::mt19937 rng(static_cast<unsigned>(::getpid()) ^
                     static_cast<unsigned>(Clock::now().time_since_epoch().count()));
    for (int attempt = 0; attempt < 20; ++attempt) {
      port_ = 20000 + static_cast<int>(rng() % 12000);
      ASSERT_TRUE(server_.Start({Bin("tarnel-server"), "--listen", "127.0.0.1:" + std::to_string(port_),
                                 "--bots", "--accounts", dir_ + "/accounts", "--turn-seconds", "2",
                                 "--think-ms", "50", "--seed", std::to_string(11 + attempt)},
                                {}));
      const auto end = Clock::now() + std::chrono::seconds(10);
      while (Clock::now() < end && server_.lines.empty()) server_.Poll(100);
      if (!server_.lines.empty() && server_.lines[0].rfind("listening on", 0) == 0) return;
      server_.Stop();
      server_ = Child{};
    }
    FAIL() << "the server did not start";
  }

  // Hall mode: the client's own time-outs answer the ace call and play.
  void StartTable() {
    const std::string automation = dir_ + "/automation.sock";
    ASSERT_TRUE(lobby_.Start(
        {Bin("tarnel-lobby"), "--caption", "TestHall", "--server", "127.0.0.1:" + std::to_string(port_),
         "--user", "alice", "--password", "pw12345", "--hall", "--", Bin("tarnel")},
        {{"XDG_RUNTIME_DIR", dir_},
         {"SDL_VIDEODRIVER", "dummy"},
         {"SDL_AUDIODRIVER", "dummy"},
         {"TARNEL_SCREEN", "1024x768"},
         {"TARNEL_AUTOMATION", automation}}));
    ASSERT_TRUE(automation_.Connect(automation, 20000));
    ASSERT_TRUE(Until(
        [&] {
          const json s = automation_.Request({{"cmd", "state"}});
          return s.value("g_bSeated", false) && s["g_AnNiuState"][2] == 0;
        },
        30000))
        << server_.Log();
    ASSERT_TRUE(automation_.Ok({{"cmd", "click"}, {"widget", "AnNiu(2)"}}));
  }

  bool Until(const std::function<bool()>& done, int timeoutMs) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Clock::now() < end) {
      server_.Poll(0);
      lobby_.Poll(0);
      if (done()) return true;
      ::usleep(200000);
    }
    server_.Poll(0);
    return done();
  }

  // The final scores of each game as the server settled them, in game order:
  // "game N over, multiple M: name +v name -v ...".
  std::vector<std::vector<long long>> ServerFinals() {
    std::vector<std::vector<long long>> games;
    const std::regex score(R"( ([+-]\d+))");
    for (const std::string& line : server_.Matching(" over, multiple ")) {
      const std::string tail = line.substr(line.find(':', line.find(" over, multiple ")) + 1);
      std::vector<long long> finals;
      for (std::sregex_iterator it(tail.begin(), tail.end(), score), end; it != end; ++it)
        finals.push_back(Signed((*it)[1]));
      std::sort(finals.begin(), finals.end());
      games.push_back(finals);
    }
    return games;
  }

  std::string dir_;
  int port_ = 0;
  Child server_, lobby_;
  AutomationClient automation_;
};

TEST_F(ResultsE2E, RecordWindowListsFiveGamesAndShowsGameTwoAgain) {
  StartServer();
  StartTable();
  const int games = 5;
  ASSERT_TRUE(Until(
      [&] {
        return automation_.Request({{"cmd", "state"}}).value("g_nGameCount", 0) >= games;
      },
      180000 * games))
      << server_.Log();

  // The table may have been sent away by its time-outs: bring it back and
  // open the record window.
  json dump = automation_.Request({{"cmd", "dump"}});
  const json* table = FindForm(dump, "MainForm");
  ASSERT_NE(table, nullptr);
  if (table->value("minimized", false))
    ASSERT_TRUE(automation_.Ok({{"cmd", "window"}, {"form", "MainForm"}, {"action", "restore"}}));
  const json* hero = FindForm(dump, "Hero");
  ASSERT_NE(hero, nullptr);
  if (!hero->value("visible", false)) ASSERT_TRUE(automation_.Ok({{"cmd", "click"}, {"widget", "AnNiu(6)"}}));
  dump = automation_.Request({{"cmd", "dump"}});
  ASSERT_TRUE(FindForm(dump, "Hero")->value("visible", false));

  const std::vector<std::string> num = Items(dump, "Hero", "Num");
  ASSERT_GE(num.size(), static_cast<size_t>(games));
  for (int g = 0; g < games; ++g) {
    std::string n = std::to_string(g + 1);
    EXPECT_EQ(num[g], std::string(12 - n.size(), ' ') + n);
  }
  const size_t played = num.size();
  const std::vector<std::vector<long long>> server = ServerFinals();
  ASSERT_GE(server.size(), played) << server_.Log();
  std::vector<std::vector<std::string>> grade(4);
  for (int p = 0; p < 4; ++p) {
    grade[p] = Items(dump, "Hero", "Grade(" + std::to_string(p) + ")");
    ASSERT_EQ(grade[p].size(), played) << p;
    long long sum = 0;
    for (const std::string& v : grade[p]) sum += Signed(v);
    EXPECT_EQ(Caption(dump, "Hero", "sunScore(" + std::to_string(p) + ")"), std::to_string(sum)) << p;
  }
  // Each game's column entries are that game's final scores.
  for (size_t g = 0; g < played; ++g) {
    std::vector<long long> client;
    for (int p = 0; p < 4; ++p) client.push_back(Signed(grade[p][g]));
    std::sort(client.begin(), client.end());
    EXPECT_EQ(client, server[g]) << "game " << g + 1;
  }

  // Game 2: select its line (the second row), then double-click the list.
  const int rowY = 2 + 15 + 7;  // inside the second row of 15-pixel lines
  for (const char* action : {"down", "up"})
    ASSERT_TRUE(automation_.Ok(
        {{"cmd", "mouse"}, {"form", "Hero"}, {"widget", "Num"}, {"action", action}, {"x", 10}, {"y", rowY}}));
  ASSERT_TRUE(automation_.Ok({{"cmd", "dblclick"}, {"form", "Hero"}, {"widget", "Num"}}));
  dump = automation_.Request({{"cmd", "dump"}});
  EXPECT_TRUE(FindForm(dump, "Score")->value("visible", false));
  for (int p = 0; p < 4; ++p) {
    const std::vector<std::string> result = Items(dump, "Score", "State(" + std::to_string(p + 4) + ")");
    ASSERT_EQ(result.size(), 1u) << p;
    EXPECT_EQ(result[0], grade[p][1] + "金币") << p;
  }
}

}  // namespace
