// tarnel-demo: the demo table on one machine. Starts the game server with
// three bots on loopback, makes a throwaway account, starts the lobby
// stand-in, which starts the table client (tarnel, beside this program), and
// stops everything together when the table window closes. The table plays
// with the prop plug-in and the server's treasure chests unless --no-props.
//   tarnel-demo [--think-ms M] [--seed S] [--turn-seconds T] [--no-props]
//               [--proxy socks5://[user:pass@]host:port]
// With --proxy the table reaches the server through that SOCKS5 proxy (the
// proxy must be able to reach 127.0.0.1).
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "lobby/link/practice.h"
#include "lobby/link/process.h"
#include "platform/about.h"
#include "platform/loop.h"
#include "platform/paths.h"
#include "platform/stop_signals.h"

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

// Waits, asleep, for the lobby stand-in to end (its exit status), for the
// server to stop (1: the table is closed with it) or for a stop signal
// (passed on to the stand-in, which closes the table), keeping the server's
// log flowing into the work folder so it never blocks. Where the kernel has
// no pidfds, a timer looks ten times a second instead.
int Watch(lobby::PracticeServer& server, pid_t lobbyPid) {
  platform::Loop loop;
  int exitCode = 1;
  bool forwarded = false, done = false;
  auto forward = [&] {
    if (g_signal && !forwarded) {
      kill(lobbyPid, SIGTERM);
      forwarded = true;
    }
  };
  auto look = [&] {
    forward();
    if (done) return;
    if (auto status = lobby::Reap(lobbyPid)) {
      exitCode = *status;
      done = true;
    } else if (server.Ended()) {
      std::fprintf(stderr, "tarnel-demo: the server stopped; closing the table\n");
      lobby::Stop(lobbyPid);
      exitCode = 1;
      done = true;
    }
    if (done) loop.Quit(exitCode);
  };
  platform::StopSignals stopSignals(loop, [&] {
    if (!g_signal) g_signal = SIGTERM;
    forward();
  });
  lobby::EndWatch lobbyEnd(loop, lobbyPid, look), serverEnd(loop, server.Pid(), look);
  int output = -1;
  output = loop.Watch(server.OutputFd(), platform::WatchEvents::Read, [&](platform::WatchEvents) {
    if (!server.Drain() && output >= 0) {
      loop.Unwatch(output);
      output = -1;
    }
  });
  platform::Timer timer(loop, nullptr, 100);
  timer.OnTimer([&] {
    server.Drain();
    look();
  });
  timer.SetEnabled(!stopSignals.Ok() || !lobbyEnd.Ok() || !serverEnd.Ok());
  forward();  // a signal that came while everything was being started
  loop.Run();
  if (output >= 0) loop.Unwatch(output);
  return exitCode;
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

  lobby::CatchStopSignals(OnSignal);

  lobby::PracticeServer server;
  lobby::PracticeOptions practice;
  practice.thinkMs = think;
  practice.seed = seed;
  practice.turnSeconds = turn;
  practice.props = props;
  std::string error;
  if (!g_signal && !server.Start(serverBin, practice, &error))
    std::fprintf(stderr, "tarnel-demo: %s\n", error.c_str());
  const int port = server.Port();
  int exitCode = 1;
  if (port != 0) {
    std::fprintf(stderr, "tarnel-demo: server on 127.0.0.1:%d with three bots; account \"demo\"\n", port);
    std::vector<std::string> lobbyArgs = {
        lobbyBin,  "--caption", "Quillmere",  "--server", "127.0.0.1:" + std::to_string(port),
        "--user",  lobby::PracticeServer::kAccount, "--password", server.Password(), "--room",
        "演示房间"};
    if (!proxy.empty()) {
      lobbyArgs.push_back("--proxy");
      lobbyArgs.push_back(proxy);
    }
    if (props) lobbyArgs.push_back("--props");
    lobbyArgs.push_back("--");
    lobbyArgs.push_back(clientBin);
    lobby::SpawnOptions spawn;
    spawn.nullInput = true;
    spawn.program = "tarnel-demo";
    pid_t lobbyPid = lobby::Spawn(lobbyArgs, spawn);
    if (lobbyPid > 0) exitCode = Watch(server, lobbyPid);
  }
  server.Stop();
  std::fprintf(stderr, "tarnel-demo: stopped (table exit status %d)\n", exitCode);
  return exitCode;
}
