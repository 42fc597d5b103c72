// tarnel-lobby: the lobby stand-in.
//   tarnel-lobby --caption C --server HOST:PORT --user U --password P [--hall]
//                [--props] [--room NAME] [--proxy socks5://[user:pass@]host:port] -- CLIENT [ARGS]
// Owns the lobby window C on the lobby link, starts CLIENT [ARGS] with the
// fifteen-field command line as one more argument, prints "recv CODE WPARAM
// LPARAM" for every window message it receives, answers the table as a lobby
// would, and exits with the client's exit status. Lines on standard input
// "post CODE [WPARAM LPARAM]" post a message to the table window.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "lobby/link/launch.h"
#include "platform/about.h"
#include "platform/args.h"
#include "platform/lobby_link.h"
#include "platform/loop.h"
#include "platform/paths.h"

namespace {

volatile std::sig_atomic_t g_signal = 0;
void OnSignal(int sig) {
  g_signal = sig;
}

constexpr const char* kUsage =
    "usage: tarnel-lobby --caption C --server HOST:PORT --user U --password P [--hall]\n"
    "                    [--props] [--room NAME] [--proxy socks5://[user:pass@]host:port] -- CLIENT [ARGS]\n"
    "       tarnel-lobby --help | --version";

int Usage(const std::string& why) {
  std::fprintf(stderr, "tarnel-lobby: %s\n%s\n", why.c_str(), kUsage);
  return 2;
}

void Say(const std::string& line) {
  std::fprintf(stdout, "%s\n", line.c_str());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (platform::AnswerInfoOption(argc, argv, "tarnel-lobby", kUsage)) return 0;
  std::vector<std::string> args(argv + 1, argv + argc);
  // The password has been copied: other local users must not read it from
  // /proc/PID/cmdline.
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string_view(argv[i]) == "--password") platform::ScrubArgument(argv[i + 1]);
  std::string error;
  auto opt = lobby::ParseOptions(args, &error);
  if (!opt) return Usage(error);

  platform::Loop loop;
  auto link = platform::OpenUnixLobbyLink(loop, platform::UserRuntimeFolder(), &error);
  if (!link) {
    std::fprintf(stderr, "tarnel-lobby: lobby link: %s\n", error.c_str());
    return 1;
  }
  // The table listens under its own caption: the table caption in hall mode,
  // "Tarnel" otherwise.
  const std::string tableWindow = opt->hall ? lobby::TableCaption(*opt) : "Tarnel";
  auto listener = link->Listen(opt->caption, [&](const platform::WindowMessage& m) {
    Say("recv " + std::to_string(m.msg) + " " + std::to_string(m.wParam) + " " + std::to_string(m.lParam));
    const std::string what = lobby::Describe(m.msg, m.wParam);
    if (!what.empty()) std::fprintf(stderr, "tarnel-lobby: %s\n", what.c_str());
    if (uint32_t answer = lobby::AnswerTo(m.msg)) {
      const bool ok = link->Post(tableWindow, answer, 0, 0);
      std::fprintf(stderr, "tarnel-lobby: post %u to '%s'%s\n", answer, tableWindow.c_str(),
                   ok ? "" : " (no such window)");
    }
  });
  if (!listener) {
    std::fprintf(stderr, "tarnel-lobby: cannot own the window '%s' (is another lobby running?)\n",
                 opt->caption.c_str());
    return 1;
  }
  if (!opt->hall && opt->caption != "Quillmere")
    std::fprintf(stderr,
                 "tarnel-lobby: without --hall the table looks for the lobby \"Quillmere\", not '%s'\n",
                 opt->caption.c_str());
  std::fprintf(stderr, "tarnel-lobby: window '%s' is up; starting %s with %s\n", opt->caption.c_str(),
               opt->client[0].c_str(), lobby::CommandLineForLog(*opt).c_str());

  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  std::signal(SIGPIPE, SIG_IGN);

  const std::string commandLine = lobby::CommandLine(*opt);
  pid_t child = fork();
  if (child < 0) {
    std::perror("tarnel-lobby: fork");
    return 1;
  }
  if (child == 0) {
    signal(SIGINT, SIG_DFL);
    signal(SIGTERM, SIG_DFL);
    signal(SIGPIPE, SIG_DFL);
    std::vector<char*> cargv;
    for (auto& a : opt->client) cargv.push_back(a.data());
    cargv.push_back(const_cast<char*>(commandLine.c_str()));
    cargv.push_back(nullptr);
    execvp(cargv[0], cargv.data());
    std::fprintf(stderr, "tarnel-lobby: cannot start %s: %s\n", cargv[0], std::strerror(errno));
    _exit(127);
  }

  int exitCode = 0;
  bool forwarded = false;
  platform::Timer watch(loop, nullptr, 50);
  watch.OnTimer([&] {
    if (g_signal && !forwarded) {
      kill(child, SIGTERM);
      forwarded = true;
    }
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child) {
      exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      loop.Quit(exitCode);
    }
  });
  watch.SetEnabled(true);

  std::string input;
  int inputWatch = -1;
  inputWatch = loop.Watch(STDIN_FILENO, platform::WatchEvents::Read, [&](platform::WatchEvents) {
    char buf[512];
    ssize_t r = read(STDIN_FILENO, buf, sizeof buf);
    if (r <= 0) {
      loop.Unwatch(inputWatch);
      return;
    }
    input.append(buf, r);
    size_t nl;
    while ((nl = input.find('\n')) != std::string::npos) {
      std::istringstream line(input.substr(0, nl));
      input.erase(0, nl + 1);
      std::string cmd;
      uint32_t code = 0, w = 0, l = 0;
      line >> cmd >> code >> w >> l;
      if (cmd == "post" && code != 0) {
        const bool ok = link->Post(tableWindow, code, w, l);
        std::fprintf(stderr, "tarnel-lobby: post %u %u %u to '%s'%s\n", code, w, l, tableWindow.c_str(),
                     ok ? "" : " (no such window)");
      } else if (!cmd.empty()) {
        std::fprintf(stderr, "tarnel-lobby: commands: post CODE [WPARAM LPARAM]\n");
      }
    }
  });
  loop.Run();
  return exitCode;
}
