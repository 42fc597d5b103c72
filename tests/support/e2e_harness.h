// What the end-to-end tests share: the built programs' paths, child processes
// read line by line, the automation endpoint's JSON client, look-ups in its
// dumps, and a fixture that runs the reference server with bots and the lobby
// stand-in that starts the real tarnel (SDL dummy drivers) for it.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

namespace platform {
class Loop;
}

namespace e2e {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

// `name` in the folder TARNEL_BIN names, else in `fallbackDir`.
std::string BinIn(const std::string& fallbackDir, const char* name);

#ifdef TARNEL_BIN_DIR
// The folder the build put the programs in, when TARNEL_BIN is not set.
inline std::string Bin(const char* name) {
  return BinIn(TARNEL_BIN_DIR, name);
}
#endif

// A child process in its own process group, its standard output read line by
// line.
struct Child {
  pid_t pid = -1;
  int out = -1;
  std::string pending;
  std::vector<std::string> lines;

  // With keepInput the standard input stays open after `input` for Write.
  int in = -1;
  bool Start(const std::vector<std::string>& argv,
             const std::vector<std::pair<std::string, std::string>>& env, const std::string& input = "",
             bool keepInput = false);
  bool Write(const std::string& text);
  // Reads what arrived, waiting up to `waitMs` for the first bytes.
  void Poll(int waitMs = 0);
  // The lines containing `text`, and how many there are.
  std::vector<std::string> Matching(const std::string& text) const;
  int Count(const std::string& text) const;
  std::string Log() const;
  int Wait();
  // SIGTERM to the group, SIGKILL after a second.
  void Stop();
};

// In a forked child: becomes the table client `bin` started with the launch
// command line `line`, on SDL's dummy drivers, with its lobby link in
// `runtime`, its automation endpoint at `automation`, the screen `screen`,
// and `env` set last.
[[noreturn]] void ExecTable(const std::string& bin, const std::string& line, const std::string& runtime,
                            const std::string& automation, const std::string& screen,
                            const std::vector<std::pair<std::string, std::string>>& env = {});

// Runs `loop` (a lobby window's, say) until `done` or the time is up.
bool PumpUntil(platform::Loop& loop, const std::function<bool()>& done, int timeoutMs);

// Line-delimited JSON requests to the client's automation endpoint.
class AutomationClient {
 public:
  struct Options {
    int retryMs = 50;                 // between connection attempts
    int replyTimeoutMs = 20000;       // for one reply
    json onFailure = json::object();  // what Request gives when no reply came
  };
  AutomationClient() = default;
  explicit AutomationClient(Options options) : options_(std::move(options)) {}
  ~AutomationClient();
  AutomationClient(const AutomationClient&) = delete;
  AutomationClient& operator=(const AutomationClient&) = delete;

  bool Connect(const std::string& path, int timeoutMs);
  json Request(const json& req);
  bool Ok(const json& req);

 private:
  Options options_;
  int fd_ = -1;
};

const json* FindForm(const json& dump, const std::string& name);
const json* FindWidget(const json& dump, const std::string& form, const std::string& name);
// The hand card lying rightmost at the hand's top `cardTop` (the lowest of a
// sorted hand: always a legal lead), as "cardImage0(i)"; "" when none.
std::string LowestHandCard(const json& dump, int cardTop);
bool FormVisible(const json& dump, const std::string& name);

// The reference server with three bots and the account alice (password
// pw12345) in a private folder, and the lobby stand-in that starts tarnel for
// it with its automation endpoint in the same folder.
class BotTableTest : public ::testing::Test {
 protected:
  // `dirPrefix` names the private folder under /tmp; `binDir` holds the
  // programs when TARNEL_BIN is not set.
  BotTableTest(std::string dirPrefix, std::string binDir)
      : dirPrefix_(std::move(dirPrefix)), binDir_(std::move(binDir)) {}

  void SetUp() override;
  void TearDown() override;

  // The server on a port the client's 16-bit launch field can carry; the
  // n-th attempt runs with seed firstSeed + n.
  void StartServer(int turnSeconds, int firstSeed);
  // The lobby (hall mode or not, with its window caption) starting tarnel;
  // connects to the automation endpoint. `env` adds to or overrides the
  // client's environment (the SDL dummy drivers, a 1024 x 768 screen).
  void StartLobby(const std::string& caption, bool hall,
                  const std::vector<std::pair<std::string, std::string>>& env = {});

  // Polls the server's and the lobby's output until `done`, calling `each`
  // between tries, every pollMs_.
  bool Until(const std::function<bool()>& done, int timeoutMs, const std::function<void()>& each = {});

  std::string Bin(const char* name) const { return BinIn(binDir_, name); }

  // More environment for the client, after (and so over) the defaults.
  std::vector<std::pair<std::string, std::string>> clientEnv_;
  // With the prop plug-in the program's copy gets plugin/tools/ beside it.
  bool withPlugin_ = false;
  std::string dirPrefix_, binDir_;
  // The server's standard input stays open for its console commands (say,
  // notice, gold).
  bool keepServerInput_ = false;
  // Extra server options; the address the lobby gives the table (default
  // the server itself); extra lobby options; the client program copied in.
  std::vector<std::string> serverArgs_;
  std::string lobbyServer_;
  std::vector<std::string> lobbyArgs_;
  std::string clientProgram_ = "tarnel";
  std::string dir_, automationPath_;
  int port_ = 0;
  int pollMs_ = 100;
  Child server_, lobby_;
  AutomationClient automation_;
};

}  // namespace e2e
