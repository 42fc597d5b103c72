// tarnel-server: the reference game server.
//   tarnel-server --listen 127.0.0.1:0 [--tables N] [--bots] [--bot-chat] [--seed S]
//                 [--turn-seconds T] [--stake B] [--wealth F] [--accounts FILE]
//                 [--think-ms M] [--grace-seconds G] [--gold G] [--min-gold G]
//                 [--cap C] [--ad TEXT] [--props] [limits: see Usage]
//   tarnel-server --add-account FILE NAME     (reads the password from stdin)
//   tarnel-server --add-accounts FILE         (reads NAME lines, prints NAME PASSWORD)
// The first line printed is "listening on HOST:PORT"; then one line per
// session event. Command lines on standard input: see server/README.md.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "server/engine/accounts.h"
#include "server/engine/server.h"

namespace {

// Set only by OnSignal and polled by Server::Run through its address; sig_atomic_t keeps the write
// from the handler well defined.
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) {
  g_stop = 1;
}

// Exit status 2 for any bad or missing argument, set apart from status 1 for runtime failures.
int Usage() {
  std::fprintf(stderr,
               "usage: tarnel-server --listen HOST:PORT [--tables N] [--bots] [--bot-chat] [--seed S]\n"
               "                     [--turn-seconds T] [--stake B] [--wealth F] [--accounts FILE]\n"
               "                     [--think-ms M] [--grace-seconds G] [--gold G] [--min-gold G] [--cap C]\n"
               "                     [--ad TEXT] [--props]\n"
               "                     [--max-connections M] [--max-per-address N] [--login-timeout S]\n"
               "                     [--partial-timeout S] [--login-failures N] [--login-window S]\n"
               "                     [--login-block S]\n"
               "       tarnel-server --add-account FILE NAME   (password on standard input)\n"
               "       tarnel-server --add-accounts FILE       (NAME lines on standard input; prints\n"
               "                                                NAME PASSWORD for each, passwords generated)\n");
  return 2;
}

// Accepts only a whole base-10 number within [lo, hi]. errno is cleared first because strtoll sets
// it only on overflow; end == s rejects an empty string; *end rejects trailing characters such as
// "10x".
bool ParseInt(const char* s, long long lo, long long hi, long long& out) {
  char* end = nullptr;
  errno = 0;
  long long v = std::strtoll(s, &end, 10);
  if (errno || !end || *end || end == s || v < lo || v > hi) return false;
  out = v;
  return true;
}

int AddAccount(const std::string& file, const std::string& name) {
  std::string password;
  if (!std::getline(std::cin, password)) {
    std::fprintf(stderr, "no password on standard input\n");
    return 1;
  }
  // Drops a trailing carriage return, so a password piped from a file with CRLF line ends matches
  // what the player types.
  if (!password.empty() && password.back() == '\r') password.pop_back();
  std::string error;
  bool ok = server::AppendAccount(file, name, password, &error);
  // The password copy is overwritten whether or not the append succeeded.
  std::fill(password.begin(), password.end(), '\0');
  if (!ok) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  std::printf("account %s added to %s\n", name.c_str(), file.c_str());
  return 0;
}

// Names on standard input, one a line (blank lines and lines starting with
// '#' skipped); each gets a generated password, printed once, "NAME
// PASSWORD", for the host to hand over. All or nothing: one bad or taken
// name adds none.
int AddAccounts(const std::string& file) {
  std::vector<server::NewAccount> list;
  std::string line;
  while (std::getline(std::cin, line)) {
    // Leading and trailing spaces, tabs and carriage returns are trimmed; a line that is blank
    // after trimming is skipped.
    const auto first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#') continue;
    const auto last = line.find_last_not_of(" \t\r");
    server::NewAccount a;
    a.name = line.substr(first, last - first + 1);
    a.password = server::GeneratePassword();
    // An empty generated password is taken as a failure of the random source, and the command
    // stops before touching the file.
    if (a.password.empty()) {
      std::fprintf(stderr, "the system's random source failed\n");
      return 1;
    }
    list.push_back(std::move(a));
  }
  if (list.empty()) {
    std::fprintf(stderr, "no names on standard input\n");
    return 1;
  }
  std::string error;
  const bool ok = server::AppendAccounts(file, list, &error);
  // Passwords are printed only after the whole list was written, so a failed run prints none.
  if (ok)
    for (const auto& a : list) std::printf("%s %s\n", a.name.c_str(), a.password.c_str());
  for (auto& a : list) std::fill(a.password.begin(), a.password.end(), '\0');
  if (!ok) {
    std::fprintf(stderr, "%s; no account added\n", error.c_str());
    return 1;
  }
  std::fflush(stdout);
  return 0;
}

// The descriptor limit raised as far as the system lets a process raise it
// itself; returns the limit in force.
rlim_t RaiseDescriptorLimit() {
  // When the soft limit can be read but not raised, the current soft limit is returned; 0 means
  // getrlimit itself failed.
  rlimit r{};
  if (getrlimit(RLIMIT_NOFILE, &r) != 0) return 0;
  if (r.rlim_cur < r.rlim_max) {
    rlimit want = r;
    want.rlim_cur = r.rlim_max;
    if (setrlimit(RLIMIT_NOFILE, &want) == 0) r = want;
  }
  return r.rlim_cur;
}

}  // namespace

int main(int argc, char** argv) {
  server::ServerOptions opt;
  // Bots are off unless --bots is given, whatever the ServerOptions default is.
  opt.bots = false;
  std::string accountsPath;
  bool listenGiven = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Consumes the next argument as this option's value; nullptr when the option is last on the
    // line.
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    long long v = 0;
    if (a == "--add-account") {
      // The account commands run at once and return, so every option after them is ignored.
      if (i + 2 >= argc) return Usage();
      return AddAccount(argv[i + 1], argv[i + 2]);
    } else if (a == "--add-accounts") {
      if (i + 1 >= argc) return Usage();
      return AddAccounts(argv[i + 1]);
    } else if (a == "--max-connections") {
      const char* s = value();
      if (!s || !ParseInt(s, 1, 1000000, v)) return Usage();
      opt.limits.maxConnections = static_cast<int>(v);
    } else if (a == "--max-per-address") {
      const char* s = value();
      if (!s || !ParseInt(s, 1, 1000000, v)) return Usage();
      opt.limits.maxPerAddress = static_cast<int>(v);
    } else if (a == "--login-timeout") {
      const char* s = value();
      if (!s || !ParseInt(s, 1, 3600, v)) return Usage();
      // Seconds on the command line, milliseconds in the limits: --login-timeout 30 stores 30000.
      opt.limits.loginTimeoutMs = static_cast<int>(v * 1000);
    } else if (a == "--partial-timeout") {
      const char* s = value();
      if (!s || !ParseInt(s, 1, 3600, v)) return Usage();
      opt.limits.partialTimeoutMs = static_cast<int>(v * 1000);
    } else if (a == "--login-failures") {
      const char* s = value();
      if (!s || !ParseInt(s, 1, 1000000, v)) return Usage();
      opt.limits.loginFailures = static_cast<int>(v);
    } else if (a == "--login-window") {
      const char* s = value();
      if (!s || !ParseInt(s, 1, 86400, v)) return Usage();
      opt.limits.loginWindowMs = static_cast<int>(v * 1000);
    } else if (a == "--login-block") {
      const char* s = value();
      if (!s || !ParseInt(s, 0, 86400, v)) return Usage();
      // Unlike the other limits, a block time of 0 is accepted.
      opt.limits.loginBlockMs = static_cast<int>(v * 1000);
    } else if (a == "--listen") {
      const char* s = value();
      if (!s) return Usage();
      std::string hp = s;
      // The last colon splits host from port, so a host part that holds colons itself stays whole.
      auto colon = hp.rfind(':');
      // Port 0 is accepted; the port actually bound is printed later from srv.port().
      if (colon == std::string::npos || !ParseInt(hp.c_str() + colon + 1, 0, 65535, v)) return Usage();
      opt.host = hp.substr(0, colon);
      opt.port = static_cast<int>(v);
      listenGiven = true;
    } else if (a == "--bots") {
      opt.bots = true;
    } else if (a == "--bot-chat") {
      opt.settings.botChat = true;
    } else if (a == "--tables") {
      const char* s = value();
      if (!s || !ParseInt(s, 1, 1000, v)) return Usage();
      opt.tables = static_cast<int>(v);
    } else if (a == "--seed") {
      const char* s = value();
      if (!s || !ParseInt(s, 0, (1ll << 62), v)) return Usage();
      opt.seed = static_cast<uint64_t>(v);
    } else if (a == "--turn-seconds") {
      const char* s = value();
      if (!s || !ParseInt(s, 2, 255, v)) return Usage();
      opt.settings.turnSeconds = static_cast<int>(v);
    } else if (a == "--stake") {
      const char* s = value();
      if (!s || !ParseInt(s, 1, 0x7FFFFFFF, v)) return Usage();
      opt.settings.stake = v;
    } else if (a == "--wealth") {
      const char* s = value();
      if (!s || !ParseInt(s, 0, 1000000, v)) return Usage();
      opt.settings.wealth = static_cast<uint32_t>(v);
    } else if (a == "--accounts") {
      const char* s = value();
      if (!s) return Usage();
      accountsPath = s;
    } else if (a == "--think-ms") {
      const char* s = value();
      if (!s || !ParseInt(s, 0, 600000, v)) return Usage();
      opt.settings.thinkMs = static_cast<int>(v);
    } else if (a == "--grace-seconds") {
      const char* s = value();
      if (!s || !ParseInt(s, 0, 86400, v)) return Usage();
      opt.settings.graceMs = static_cast<int>(v * 1000);
    } else if (a == "--gold") {
      const char* s = value();
      if (!s || !ParseInt(s, 0, 1ll << 52, v)) return Usage();
      opt.settings.startGold = static_cast<uint64_t>(v);
    } else if (a == "--min-gold") {
      const char* s = value();
      if (!s || !ParseInt(s, 0, 1ll << 52, v)) return Usage();
      opt.settings.minGold = static_cast<uint64_t>(v);
    } else if (a == "--cap") {
      const char* s = value();
      if (!s || !ParseInt(s, 0, 1ll << 52, v)) return Usage();
      opt.settings.cap = v;
    } else if (a == "--props") {
      opt.settings.props = true;
    } else if (a == "--ad") {
      const char* s = value();
      if (!s) return Usage();
      opt.settings.adName = s;
    } else {
      return Usage();
    }
  }
  // --listen is the only required option for serving.
  if (!listenGiven) return Usage();

  // Every connection is a descriptor: the limit must hold --max-connections
  // and the few the server keeps for itself (listening socket, standard
  // streams, the reserve descriptor, the accounts file).
  constexpr int kOwnDescriptors = 16;
  const rlim_t fdLimit = RaiseDescriptorLimit();
  std::string lowered;
  // Example: a limit of 256 with --max-connections 1000 needs 1016, so the cap is lowered to 240.
  // The int cast cannot overflow here, because this branch runs only when fdLimit is below
  // maxConnections + 16, which is at most 1000016.
  if (fdLimit != RLIM_INFINITY && fdLimit < static_cast<rlim_t>(opt.limits.maxConnections) + kOwnDescriptors) {
    // Never lowered below 1, even when the limit leaves no room beyond the server's own
    // descriptors.
    const int fit = std::max<int>(1, static_cast<int>(fdLimit) - kOwnDescriptors);
    lowered = "--max-connections lowered from " + std::to_string(opt.limits.maxConnections) + " to " +
              std::to_string(fit) + ": the descriptor limit is " + std::to_string(fdLimit);
    opt.limits.maxConnections = fit;
  }

  // Without --accounts the set stays empty; the server still starts, and the notice below says
  // logins will be refused.
  server::Accounts accounts;
  if (!accountsPath.empty()) {
    std::string error;
    auto loaded = server::Accounts::Load(accountsPath, &error);
    if (!loaded) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    accounts = std::move(*loaded);
  }
  // The log is flushed once a round, not once a line: under load a write
  // per line showed in the profile, and a round is short.
  server::Server srv(opt, std::move(accounts),
                     [](const std::string& line) { std::fprintf(stdout, "%s\n", line.c_str()); });
  std::string error;
  // Listen runs before the signal handlers and the first output line, so a bind failure exits with
  // status 1 and prints only to stderr.
  if (!srv.Listen(&error)) {
    std::fprintf(stderr, "cannot listen on %s:%d: %s\n", opt.host.c_str(), opt.port, error.c_str());
    return 1;
  }
  // The flush makes the first line visible at once to a process reading the pipe, which can take
  // the bound port from it.
  std::printf("listening on %s:%d\n", opt.host.c_str(), srv.port());
  std::fflush(stdout);
  if (accountsPath.empty()) std::printf("no --accounts file: every login is refused\n");
  if (!lowered.empty()) std::printf("%s\n", lowered.c_str());

  // sa_flags stays zero, so there is no SA_RESTART, and a blocking call interrupted by SIGINT or
  // SIGTERM returns early; Run can then see g_stop.
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  // With SIGPIPE ignored, a write to a socket the peer closed fails with EPIPE instead of ending
  // the process.
  std::signal(SIGPIPE, SIG_IGN);
  srv.WatchCommands(STDIN_FILENO);
  // Run returns once g_stop is set; the callback is the once-a-round flush of the log lines.
  srv.Run(&g_stop, [] { std::fflush(stdout); });
  return 0;
}
