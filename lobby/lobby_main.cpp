// tarnel-lobby: the lobby window, or the lobby stand-in.
//   tarnel-lobby
// without arguments opens the lobby window (lobby/window/lobby_window.h).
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

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "lobby/link/hall_window.h"
#include "lobby/link/launch.h"
#include "lobby/link/process.h"
#include "lobby/window/lobby_window.h"
#include "lobby/window/settings.h"
#include "media/resource_data.h"
#include "platform/about.h"
#include "platform/args.h"
#include "platform/automation.h"
#include "platform/lobby_link.h"
#include "platform/loop.h"
#include "platform/paths.h"
#include "platform/sdl/backend.h"
#include "platform/sdl/ui_scale.h"
#include "platform/stop_signals.h"
#include "platform/ui/gif_picture.h"

namespace {

volatile std::sig_atomic_t g_signal = 0;
void OnSignal(int sig) {
  g_signal = sig;
}

constexpr const char* kUsage =
    "usage: tarnel-lobby                (the lobby window)\n"
    "       tarnel-lobby --caption C --server HOST:PORT --user U --password P [--hall]\n"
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

// The lobby window: the real platform (loop, lobby link, SDL backend,
// automation endpoint) around one LobbyWindow.
int RunWindow() {
  platform::Loop loop;
  std::string error;
  const std::string runtime = platform::UserRuntimeFolder();
  auto link = platform::OpenUnixLobbyLink(loop, runtime, &error);
  if (!link) {
    std::fprintf(stderr, "tarnel-lobby: %s: %s\n", runtime.c_str(), error.c_str());
    return 1;
  }
  platform::ui::Desktop desktop;
  platform::sdl::Backend backend(loop, desktop);
  if (!backend.Start(&error)) {
    std::fprintf(stderr, "tarnel-lobby: no display: %s\n", error.c_str());
    return 1;
  }
  const std::string folder = platform::ProgramFolder();
  // The table's own scale setting, so that the lobby and the table look
  // alike on a large screen.
  const platform::ui::Size screen = platform::ScreenSize();
  // (an installed tree's shipped and user settings, or the build tree's).
  const double scale =
      platform::sdl::ChooseUiScaleFromSetting(platform::ProgramFiles::Locate(folder).Setting("Display", "Scale"), screen);
  desktop.SetUiScale(scale);
  // Forms are placed in design pixels: the screen as the window sees it.
  desktop.SetScreenSize({static_cast<int>(screen.w / scale), static_cast<int>(screen.h / scale)});
  backend.double_picture = [](const platform::ui::Picture& p) -> platform::ui::PicturePtr {
    if (p.name.empty()) return nullptr;
    return platform::ui::LazyGifPicture(media::DesignPicture2x(p.name), -1, p.name);
  };

  lobby::WindowSetup setup;
  setup.programFolder = folder;
  setup.rememberedFile = lobby::RememberedFile();
  // The lobby's endpoint is TARNEL_AUTOMATION; the table it starts gets
  // TARNEL_TABLE_AUTOMATION as its own, or none.
  if (const char* t = std::getenv("TARNEL_TABLE_AUTOMATION")) setup.tableAutomation = t;
  lobby::LobbyWindow window(loop, desktop, *link, setup);
  if (!window.Open(&error)) {
    // Started again from the menu: say so where the person looks.
    std::fprintf(stderr, "tarnel-lobby: %s\n", error.c_str());
    platform::sdl::SdlMessageBoxes(&backend, std::getenv("TARNEL_AUTOMATION") != nullptr)
        .Show("Tarnel", "游戏大厅已经在运行。\nThe lobby is running already.");
    return 1;
  }
  error.clear();
  std::unique_ptr<platform::Automation> automation = platform::Automation::FromEnvironment(loop, desktop, &error);
  if (!automation && !error.empty()) std::fprintf(stderr, "tarnel-lobby: automation: %s\n", error.c_str());
  if (automation)
    automation->screenshot = [&backend](const platform::ui::Form& form) { return backend.Screenshot(form); };

  window.on_quit = [&loop] { loop.Quit(0); };
  backend.on_quit = [&] {
    window.Shutdown();
    loop.Quit(0);
  };
  lobby::CatchStopSignals(OnSignal);
  // SIGTERM and SIGINT (the session ending) as loop events: an idle lobby
  // window sleeps until something happens. Without the pipe, the flag the
  // handler sets is looked at ten times a second.
  platform::StopSignals stopSignals(loop, [&] {
    window.Shutdown();
    loop.Quit(0);
  });
  platform::Timer signals(loop, nullptr, 100);
  signals.OnTimer([&] {
    if (!g_signal) return;
    window.Shutdown();
    loop.Quit(0);
  });
  signals.SetEnabled(!stopSignals.Ok());
  window.Show();
  loop.Run();
  window.Shutdown();
  return 0;
}

int main(int argc, char** argv) {
  if (platform::AnswerInfoOption(argc, argv, "tarnel-lobby", kUsage)) return 0;
  if (argc == 1) return RunWindow();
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
  auto hall = lobby::HallWindow::Open(*link, opt->caption, tableWindow);
  if (!hall) {
    std::fprintf(stderr, "tarnel-lobby: cannot own the window '%s' (is another lobby running?)\n",
                 opt->caption.c_str());
    return 1;
  }
  hall->on_message = [](const platform::WindowMessage& m) {
    Say("recv " + std::to_string(m.msg) + " " + std::to_string(m.wParam) + " " + std::to_string(m.lParam));
    const std::string what = lobby::Describe(m.msg, m.wParam);
    if (!what.empty()) std::fprintf(stderr, "tarnel-lobby: %s\n", what.c_str());
  };
  hall->on_answer = [&tableWindow](uint32_t answer, bool delivered) {
    std::fprintf(stderr, "tarnel-lobby: post %u to '%s'%s\n", answer, tableWindow.c_str(),
                 delivered ? "" : " (no such window)");
  };
  if (!opt->hall && opt->caption != "Quillmere")
    std::fprintf(stderr,
                 "tarnel-lobby: without --hall the table looks for the lobby \"Quillmere\", not '%s'\n",
                 opt->caption.c_str());
  std::fprintf(stderr, "tarnel-lobby: window '%s' is up; starting %s with %s\n", opt->caption.c_str(),
               opt->client[0].c_str(), lobby::CommandLineForLog(*opt).c_str());

  lobby::CatchStopSignals(OnSignal);

  std::vector<std::string> clientArgs = opt->client;
  clientArgs.push_back(lobby::CommandLine(*opt));
  lobby::SpawnOptions spawn;
  spawn.searchPath = true;
  pid_t child = lobby::Spawn(clientArgs, spawn);
  std::fill(clientArgs.back().begin(), clientArgs.back().end(), '\0');
  if (child < 0) {
    std::perror("tarnel-lobby: fork");
    return 1;
  }

  int exitCode = 0;
  bool forwarded = false;
  auto forward = [&] {
    if (g_signal && !forwarded) {
      kill(child, SIGTERM);
      forwarded = true;
    }
  };
  auto reap = [&] {
    if (auto status = lobby::Reap(child)) {
      exitCode = *status;
      loop.Quit(exitCode);
    }
  };
  // The table's end and a stop signal wake the loop; nothing else does
  // while the table plays. Where either cannot be watched, a timer looks.
  platform::StopSignals stopSignals(loop, [&] {
    g_signal = 1;
    forward();
  });
  lobby::EndWatch childEnd(loop, child, reap);
  platform::Timer watch(loop, nullptr, 50);
  watch.OnTimer([&] {
    forward();
    reap();
  });
  watch.SetEnabled(!stopSignals.Ok() || !childEnd.Ok());
  forward();  // a signal that came while the table was being started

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
        const bool ok = hall->PostToTable(code, w, l);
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
