// tarnel-demo: the demo table on one machine. Starts the game server with
// three bots on loopback, makes a throwaway account, starts the lobby
// stand-in, which starts the table client (tarnel, beside this program), and
// stops everything together when the table window closes. The table plays
// with the prop plug-in and the server's treasure chests unless --no-props.
//   tarnel-demo [--think-ms M] [--seed S] [--turn-seconds T] [--no-props]
//               [--proxy socks5://[user:pass@]host:port]
// With --proxy the table reaches the server through that SOCKS5 proxy (the
// proxy must be able to reach 127.0.0.1).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "platform/about.h"
#include "platform/paths.h"
#include "server/engine/accounts.h"

namespace {

constexpr const char* kUsage =
    "usage: tarnel-demo [--think-ms M] [--seed S] [--turn-seconds T] [--no-props]\n"
    "                   [--proxy socks5://[user:pass@]host:port]\n"
    "       tarnel-demo --help | --version\n"
    "Starts a practice table: a game server with three bots on loopback, the lobby\n"
    "stand-in and the table client, all from this program's folder.";

volatile std::sig_atomic_t g_signal = 0;
void OnSignal(int sig) {
  g_signal = sig;
}

bool Executable(const std::string& path) {
  return access(path.c_str(), X_OK) == 0;
}

std::string RandomPassword() {
  static const char kAlphabet[] = "abcdefghijkmnpqrstuvwxyzACDEFGHJKLMNPQRTUVWXY34679";
  unsigned char bytes[12] = {};
  int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    if (read(fd, bytes, sizeof bytes) != static_cast<ssize_t>(sizeof bytes))
      std::memset(bytes, 0, sizeof bytes);
    close(fd);
  }
  std::string pw;
  for (unsigned char b : bytes) pw.push_back(kAlphabet[b % (sizeof kAlphabet - 1)]);
  return pw;
}

pid_t Spawn(const std::vector<std::string>& args, int stdoutFd) {
  pid_t pid = fork();
  if (pid == 0) {
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    if (stdoutFd >= 0) dup2(stdoutFd, 1);
    int devnull = open("/dev/null", O_RDONLY);
    if (devnull >= 0) dup2(devnull, 0);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    std::fprintf(stderr, "tarnel-demo: cannot start %s: %s\n", argv[0], std::strerror(errno));
    _exit(127);
  }
  return pid;
}

// The server's first line, "listening on HOST:PORT", names its port; 0 when
// it does not come (the port was taken and the server gave up).
int ReadPort(int fd) {
  std::string line;
  for (int waited = 0; waited < 10000;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) {
      waited += 100;
      continue;
    }
    char c;
    if (read(fd, &c, 1) != 1) return 0;
    if (c != '\n') {
      line.push_back(c);
      continue;
    }
    auto colon = line.rfind(':');
    if (line.rfind("listening on ", 0) == 0 && colon != std::string::npos)
      return std::atoi(line.c_str() + colon + 1);
    line.clear();
  }
  return 0;
}

int Stop(pid_t pid) {
  if (pid <= 0) return 0;
  kill(pid, SIGTERM);
  int status = 0;
  for (int i = 0; i < 300; ++i) {
    if (waitpid(pid, &status, WNOHANG) == pid) return status;
    usleep(10000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (platform::AnswerInfoOption(argc, argv, "tarnel-demo", kUsage)) return 0;
  std::string think = "800", seed = std::to_string(static_cast<long>(std::time(nullptr))), turn = "20";
  std::string proxy;
  bool props = true;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--no-props") {
      props = false;
    } else if ((a == "--think-ms" || a == "--seed" || a == "--turn-seconds") && i + 1 < argc) {
      (a == "--think-ms" ? think : a == "--seed" ? seed : turn) = argv[++i];
    } else if (a == "--proxy" && i + 1 < argc) {
      proxy = argv[++i];
    } else {
      std::fprintf(stderr, "%s\n", kUsage);
      return 2;
    }
  }
  const std::string dir = platform::ProgramFolder();
  const std::string serverBin = dir + "/tarnel-server", lobbyBin = dir + "/tarnel-lobby",
                    clientBin = dir + "/tarnel";
  for (const std::string* bin : {&serverBin, &lobbyBin}) {
    if (!Executable(*bin)) {
      std::fprintf(stderr, "tarnel-demo: %s is missing; build it first\n", bin->c_str());
      return 1;
    }
  }
  if (!Executable(clientBin)) {
    std::fprintf(stderr, "tarnel-demo: the table client %s is not built yet, so there is no table to show\n",
                 clientBin.c_str());
    return 1;
  }

  char tmpl[] = "/tmp/tarnel-demo-XXXXXX";
  if (!mkdtemp(tmpl)) {
    std::perror("tarnel-demo: mkdtemp");
    return 1;
  }
  const std::string work = tmpl, accounts = work + "/accounts";
  std::string password = RandomPassword(), error;
  if (!server::AppendAccount(accounts, "demo", password, &error)) {
    std::fprintf(stderr, "tarnel-demo: %s\n", error.c_str());
    rmdir(work.c_str());
    return 1;
  }

  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  std::signal(SIGPIPE, SIG_IGN);

  // Port 0: the server takes a free port and prints it on its first line.
  pid_t serverPid = -1;
  int serverOut = -1;
  int port = 0;
  int pipeFds[2];
  if (!g_signal && pipe2(pipeFds, O_CLOEXEC) == 0) {
    std::vector<std::string> serverArgs = {serverBin, "--listen", "127.0.0.1:0", "--bots", "--bot-chat", "--accounts", accounts,
                                           "--think-ms", think, "--seed", seed, "--turn-seconds", turn};
    if (props) serverArgs.push_back("--props");
    serverPid = Spawn(serverArgs, pipeFds[1]);
    close(pipeFds[1]);
    serverOut = pipeFds[0];
    port = ReadPort(serverOut);
    if (port == 0) {
      Stop(serverPid);
      serverPid = -1;
      close(serverOut);
      serverOut = -1;
    }
  }
  int exitCode = 1;
  if (port == 0) {
    std::fprintf(stderr, "tarnel-demo: the server did not start\n");
  } else {
    std::fprintf(stderr, "tarnel-demo: server on 127.0.0.1:%d with three bots; account \"demo\"\n", port);
    std::vector<std::string> lobbyArgs = {
        lobbyBin,  "--caption", "Quillmere",  "--server", "127.0.0.1:" + std::to_string(port),
        "--user",  "demo",      "--password", password,   "--room",
        "演示房间"};
    if (!proxy.empty()) {
      lobbyArgs.push_back("--proxy");
      lobbyArgs.push_back(proxy);
    }
    if (props) lobbyArgs.push_back("--props");
    lobbyArgs.push_back("--");
    lobbyArgs.push_back(clientBin);
    pid_t lobbyPid = Spawn(lobbyArgs, -1);
    bool forwarded = false;
    int status = 0;
    const std::string serverLog = work + "/server.log";
    int logFd = open(serverLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    for (;;) {
      if (g_signal && !forwarded) {
        kill(lobbyPid, SIGTERM);
        forwarded = true;
      }
      // Keep the server's log flowing (into the work folder) so it never blocks.
      pollfd p{serverOut, POLLIN, 0};
      if (poll(&p, 1, 100) > 0) {
        char buf[4096];
        ssize_t r = read(serverOut, buf, sizeof buf);
        if (r > 0 && logFd >= 0 && write(logFd, buf, r) < 0) {
        }
      }
      if (waitpid(lobbyPid, &status, WNOHANG) == lobbyPid) {
        exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        break;
      }
      int sstatus = 0;
      if (waitpid(serverPid, &sstatus, WNOHANG) == serverPid) {
        std::fprintf(stderr, "tarnel-demo: the server stopped; closing the table\n");
        serverPid = -1;
        Stop(lobbyPid);
        exitCode = 1;
        break;
      }
    }
    if (logFd >= 0) close(logFd);
    unlink(serverLog.c_str());
  }
  Stop(serverPid);
  if (serverOut >= 0) close(serverOut);
  std::fill(password.begin(), password.end(), '\0');
  unlink(accounts.c_str());
  rmdir(work.c_str());
  std::fprintf(stderr, "tarnel-demo: stopped (table exit status %d)\n", exitCode);
  return exitCode;
}
