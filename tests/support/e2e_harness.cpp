/*
 * Starts and talks to the end-to-end tests' outside processes. Child forks a program with piped
 * stdin and stdout in its own process group, gathers its output into lines through Poll and stops
 * it with SIGTERM, then SIGKILL. AutomationClient exchanges one JSON line per request over a Unix
 * socket, and the Find helpers read forms and widgets out of a dump. BotTableTest makes a private
 * folder holding an account in SetUp. StartServer has to run before StartLobby, because the lobby
 * is pointed at the port the server took; TearDown stops the lobby before the server and then
 * removes the folder.
 */
#include "support/e2e_harness.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>

#include "platform/loop.h"

namespace e2e {

// TARNEL_BIN, when set and not empty, replaces the fallback directory; for example, fallbackDir
// "build" and name "tarnel" give "build/tarnel".
std::string BinIn(const std::string& fallbackDir, const char* name) {
  const char* dir = std::getenv("TARNEL_BIN");
  return (dir && *dir ? std::string(dir) : fallbackDir) + "/" + name;
}

// o carries the child's stdout back to us, and i carries our input to the child's stdin.
bool Child::Start(const std::vector<std::string>& argv,
                  const std::vector<std::pair<std::string, std::string>>& env, const std::string& input,
                  bool keepInput) {
  int o[2], i[2];
  if (::pipe(o) != 0 || ::pipe(i) != 0) return false;
  pid = ::fork();
  if (pid < 0) return false;
  // In the child, setpgid(0, 0) makes a new process group, so Stop's kill(-pid) also reaches
  // anything the program starts. execv takes args[0] as a path without searching PATH, and the
  // exit code is 127 when it fails.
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
  // All of the input is written in one call before any output is read. When keepInput is false the
  // write end is closed, so the child sees end of input.
  if (!input.empty() && ::write(i[1], input.data(), input.size()) < 0) return false;
  if (keepInput)
    in = i[1];
  else
    ::close(i[1]);
  out = o[0];
  ::fcntl(out, F_SETFL, O_NONBLOCK);
  return true;
}

bool Child::Write(const std::string& text) {
  return in >= 0 && ::write(in, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

// Waits up to waitMs for output and then reads everything available. Bytes after the last newline
// stay in pending until a later Poll completes the line; for example, "ab\ncd" adds the line "ab"
// and leaves "cd" pending.
void Child::Poll(int waitMs) {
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

// Plain substring match over the lines collected so far, in the order they arrived.
std::vector<std::string> Child::Matching(const std::string& text) const {
  std::vector<std::string> found;
  for (const auto& l : lines)
    if (l.find(text) != std::string::npos) found.push_back(l);
  return found;
}

int Child::Count(const std::string& text) const {
  return static_cast<int>(Matching(text).size());
}

std::string Child::Log() const {
  std::string s;
  for (const auto& l : lines) s += l + "\n";
  return s;
}

// Returns the raw waitpid status, not the exit code, so 0 means the program exited with 0. It also
// returns 0 when there is no child.
int Child::Wait() {
  int status = 0;
  if (pid > 0) ::waitpid(pid, &status, 0);
  pid = -1;
  return status;
}

// Input is closed first, so a child reading stdin sees end of input. Next the whole group gets
// SIGTERM and is checked every 20 ms up to 50 times (about one second) before SIGKILL and a
// blocking wait. A second call finds pid and both descriptors at -1 and does nothing more.
void Child::Stop() {
  if (in >= 0) ::close(in);
  in = -1;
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
  if (in >= 0) ::close(in);
  in = -1;
}

// Meant to run in a forked child: it sets the environment and then replaces the process. The
// entries in env are set after the defaults, so they override them. It never returns, and exits
// with 127 when exec fails.
void ExecTable(const std::string& bin, const std::string& line, const std::string& runtime,
               const std::string& automation, const std::string& screen,
               const std::vector<std::pair<std::string, std::string>>& env) {
  ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
  ::setenv("SDL_VIDEODRIVER", "dummy", 1);
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  ::setenv("TARNEL_SCREEN", screen.c_str(), 1);
  ::setenv("TARNEL_AUTOMATION", automation.c_str(), 1);
  for (const auto& [k, v] : env) ::setenv(k.c_str(), v.c_str(), 1);
  ::execl(bin.c_str(), bin.c_str(), line.c_str(), static_cast<char*>(nullptr));
  ::_exit(127);
}

// Runs the loop in steps of at most 20 ms. done is checked once more after the deadline, so a
// condition met during the last step still counts.
bool PumpUntil(platform::Loop& loop, const std::function<bool()>& done, int timeoutMs) {
  const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (Clock::now() < end) {
    loop.RunOnce(20);
    if (done()) return true;
  }
  return done();
}

AutomationClient::~AutomationClient() {
  if (fd_ >= 0) ::close(fd_);
}

// Retries with a fresh socket until the server side is listening on path, sleeping retryMs between
// attempts.
bool AutomationClient::Connect(const std::string& path, int timeoutMs) {
  const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (Clock::now() < end) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return true;
    ::close(fd_);
    fd_ = -1;
    ::usleep(static_cast<useconds_t>(options_.retryMs) * 1000);
  }
  return false;
}

// Sends one line and reads the reply one byte at a time up to the newline. A short write, a failed
// read or the reply timeout gives options_.onFailure. Parsing with exceptions off turns a
// malformed reply into a discarded value instead of throwing.
json AutomationClient::Request(const json& req) {
  const std::string line = req.dump() + "\n";
  if (::write(fd_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return options_.onFailure;
  std::string out;
  char ch;
  const auto end = Clock::now() + std::chrono::milliseconds(options_.replyTimeoutMs);
  while (Clock::now() < end) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 200) <= 0) continue;
    if (::read(fd_, &ch, 1) != 1) return options_.onFailure;
    if (ch == '\n') return json::parse(out, nullptr, false);
    out += ch;
  }
  return options_.onFailure;
}

// A reply without "ok", or one that is not an object, counts as false.
bool AutomationClient::Ok(const json& req) {
  const json r = Request(req);
  return r.is_object() && r.value("ok", false);
}

const json* FindForm(const json& dump, const std::string& name) {
  if (!dump.is_object() || !dump.contains("forms")) return nullptr;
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

// Of the 14 hand widgets, only the visible ones at cardTop count, and the one with the largest
// left wins. When lefts are equal the first found stays. The result is empty when none match.
std::string LowestHandCard(const json& dump, int cardTop) {
  std::string lowest;
  int bestLeft = -1;
  for (int i = 0; i < 14; ++i) {
    const std::string name = "cardImage0(" + std::to_string(i) + ")";
    const json* w = FindWidget(dump, "MainForm", name);
    if (!w || !(*w)["visible"].get<bool>() || (*w)["top"] != cardTop) continue;
    if ((*w)["left"].get<int>() > bestLeft) {
      bestLeft = (*w)["left"];
      lowest = name;
    }
  }
  return lowest;
}

bool FormVisible(const json& dump, const std::string& name) {
  const json* f = FindForm(dump, name);
  return f && f->value("visible", false);
}

void BotTableTest::SetUp() {
  std::string tmpl = "/tmp/" + dirPrefix_ + "-XXXXXX";
  // The folder gets mode 0700. The server's --add-account reads the password from stdin, and a
  // nonzero wait status fails the set-up.
  ASSERT_TRUE(::mkdtemp(tmpl.data()));
  dir_ = tmpl;
  ::chmod(dir_.c_str(), 0700);
  // The account the lobby logs in with.
  Child add;
  ASSERT_TRUE(
      add.Start({Bin("tarnel-server"), "--add-account", dir_ + "/accounts", "alice"}, {}, "pw12345\n"));
  ASSERT_EQ(add.Wait(), 0);
  add.Stop();
}

void BotTableTest::TearDown() {
  lobby_.Stop();
  server_.Stop();
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

// Each attempt picks a port in 20000..31999 from a generator seeded by pid and clock, and uses
// seed firstSeed + attempt. An attempt succeeds only when the first output line starts with
// "listening on"; otherwise the child is stopped and replaced by a fresh Child.
void BotTableTest::StartServer(int turnSeconds, int firstSeed) {
  std::mt19937 rng(static_cast<unsigned>(::getpid()) ^
                   static_cast<unsigned>(Clock::now().time_since_epoch().count()));
  for (int attempt = 0; attempt < 20; ++attempt) {
    port_ = 20000 + static_cast<int>(rng() % 12000);
    std::vector<std::string> args = {Bin("tarnel-server"),
                                     "--listen",
                                     "127.0.0.1:" + std::to_string(port_),
                                     "--bots",
                                     "--accounts",
                                     dir_ + "/accounts",
                                     "--turn-seconds",
                                     std::to_string(turnSeconds),
                                     "--think-ms",
                                     "50",
                                     "--seed",
                                     std::to_string(firstSeed + attempt)};
    args.insert(args.end(), serverArgs_.begin(), serverArgs_.end());
    ASSERT_TRUE(server_.Start(args, {}, "", keepServerInput_));
    const auto end = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < end && server_.lines.empty()) server_.Poll(100);
    // rfind at position 0 is a prefix test.
    if (!server_.lines.empty() && server_.lines[0].rfind("listening on", 0) == 0) return;
    server_.Stop();
    server_ = Child{};
  }
  FAIL() << "the server did not start";
}

void BotTableTest::StartLobby(const std::string& caption, bool hall,
                              const std::vector<std::pair<std::string, std::string>>& env) {
  automationPath_ = dir_ + "/automation.sock";
  std::vector<std::string> argv = {Bin("tarnel-lobby"),
                                   "--caption",
                                   caption,
                                   "--server",
                                   lobbyServer_.empty() ? "127.0.0.1:" + std::to_string(port_) : lobbyServer_,
                                   "--user",
                                   "alice",
                                   "--password",
                                   "pw12345"};
  if (hall) argv.push_back("--hall");
  argv.insert(argv.end(), lobbyArgs_.begin(), lobbyArgs_.end());
  // Lobby options come before "--"; the table program's path is pushed after it.
  argv.push_back("--");
  // The table keeps its records file in its program folder: a copy of the
  // program in this test's own folder keeps tests that run side by side from
  // writing each other's games.
  const std::string program = dir_ + "/program";
  std::error_code ec;
  std::filesystem::create_directories(program, ec);
  ASSERT_FALSE(ec) << ec.message();
  std::filesystem::copy_file(Bin(clientProgram_.c_str()), program + "/tarnel",
                             std::filesystem::copy_options::overwrite_existing, ec);
  ASSERT_FALSE(ec) << Bin(clientProgram_.c_str()) << ": " << ec.message();
  // The quick replies the build puts beside the program.
  if (std::filesystem::exists(Bin("chat.txt")))
    std::filesystem::copy_file(Bin("chat.txt"), program + "/chat.txt",
                               std::filesystem::copy_options::overwrite_existing, ec);
  if (withPlugin_) {
    const std::string from = std::filesystem::path(Bin("tarnel")).parent_path() / "plugin";
    std::filesystem::copy(from, program + "/plugin", std::filesystem::copy_options::recursive, ec);
    ASSERT_FALSE(ec) << from << ": " << ec.message();
  }
  argv.push_back(program + "/tarnel");
  // Its sounds, in the build's common/ beside the program folder.
  std::filesystem::create_directory_symlink(
      std::filesystem::absolute(Bin("tarnel")).parent_path() / ".." / "common", dir_ + "/common", ec);
  std::vector<std::pair<std::string, std::string>> all = {{"XDG_RUNTIME_DIR", dir_},
                                                          {"SDL_VIDEODRIVER", "dummy"},
                                                          {"SDL_AUDIODRIVER", "dummy"},
                                                          {"TARNEL_SCREEN", "1024x768"},
                                                          {"TARNEL_AUTOMATION", automationPath_}};
  // Set in order: the later wins.
  all.insert(all.end(), clientEnv_.begin(), clientEnv_.end());
  all.insert(all.end(), env.begin(), env.end());
  ASSERT_TRUE(lobby_.Start(argv, all));
  ASSERT_TRUE(automation_.Connect(automationPath_, 20000));
}

// Each round polls both children without waiting, checks done, runs each and sleeps pollMs_. After
// the deadline the server is polled once more before the final check.
bool BotTableTest::Until(const std::function<bool()>& done, int timeoutMs,
                         const std::function<void()>& each) {
  const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (Clock::now() < end) {
    server_.Poll(0);
    lobby_.Poll(0);
    if (done()) return true;
    if (each) each();
    ::usleep(static_cast<useconds_t>(pollMs_) * 1000);
  }
  server_.Poll(0);
  return done();
}

}  // namespace e2e
