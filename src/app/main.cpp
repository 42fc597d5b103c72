// tarnel: the table client. The lobby starts it with the launch command line
// (usually one argument; several are joined by single spaces). main() wires
// the real platform (event loop, TCP socket, lobby link, SDL backend,
// message boxes, sound device, prop plug-in loader, embedded pictures,
// automation endpoint) to one Client and runs the loop until the program
// ends.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <memory>
#include <string>

#include "media/image_resource.h"
#include "media/table_sounds.h"
#include "platform/about.h"
#include "platform/args.h"
#include "platform/automation.h"
#include "platform/end_program.h"
#include "platform/lobby_link.h"
#include "platform/loop.h"
#include "platform/paths.h"
#include "platform/plugin.h"
#include "platform/sdl/audio.h"
#include "platform/sdl/backend.h"
#include "platform/sdl/ui_scale.h"
#include "platform/socket.h"
#include "platform/stop_signals.h"
#include "run/startup.h"
#include "run/state_dump.h"
#include "state/client.h"

namespace {

constexpr const char* kUsage =
    "usage: tarnel LAUNCH-LINE\n"
    "       tarnel --help | --version\n"
    "The table client: the lobby starts it for one seat with its launch line (the\n"
    "fields of the seat, each closed by '$'). To play on this machine, run\n"
    "tarnel-demo, which starts a server with three bots, the lobby and the table.";

// The client needs its message boxes before the backend that shows them
// exists (the backend draws the client's own desktop).
class ForwardingMessageBoxes final : public platform::MessageBoxes {
 public:
  void Show(const std::string& title, const std::string& text) override {
    if (target) {
      target->Show(title, text);
    } else {
      std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
    }
  }
  platform::MessageBoxes* target = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);
#ifdef __GLIBC__
  // Blocks of 128 KiB and more (decoded pictures, an animation's composed
  // frames, sounds) get mappings of their own and go back to the system
  // when freed. glibc would otherwise raise this threshold at the first
  // large free, and frames composed for a second of play would keep their
  // pages in the heap for the rest of a sitting.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
  if (platform::AnswerInfoOption(argc, argv, "tarnel", kUsage)) return 0;
  const std::string commandLine = platform::JoinArguments(argc, argv);
  // The second launch field is the account password: read, then gone from
  // /proc/PID/cmdline.
  platform::ScrubLaunchField(argc, argv, 1);

  platform::Loop loop;
  platform::TcpSocket socket(loop);
#ifdef TARNEL_SEND_BUFFER_BYTES
  // The test build only: a stalled server backs the writes up at once.
  socket.SetSendBufferBytes(TARNEL_SEND_BUFFER_BYTES);
#endif
  const std::string runtime = platform::UserRuntimeFolder();
  std::string why;
  std::unique_ptr<platform::LobbyLink> lobby = platform::OpenUnixLobbyLink(loop, runtime, &why);
  if (!lobby) {
    std::fprintf(stderr, "tarnel: %s: %s\n", runtime.c_str(), why.c_str());
    return 1;
  }
  ForwardingMessageBoxes boxes;
  media::PictureCache pictures;
  // Opened by the start-up; outlives the client.
  platform::sdl::SdlSoundDevice sound;
  // Closed while nothing plays, so that its thread stops waking.
  sound.SleepWhenSilent(loop);

  state::Services services;
  services.loop = &loop;
  services.socket = &socket;
  services.lobby = lobby.get();
  services.messageBoxes = &boxes;
  services.sound = &sound;
  services.loadPlugin = [](const std::string& path, std::string* reason, bool* retry) {
    return platform::LoadPropPlugin(path, reason, retry);
  };
  services.loadPicture = [&pictures](int id) { return pictures.Get(id); };
  services.loadDesignPicture = [](const std::string& name) { return media::DecodeDesignPicture(name); };
  // In an installed tree the records go to the user's data folder (made
  // here, 0700) and the user's settings are read over the shipped ones.
  std::string filesError;
  services.files = platform::ProgramFiles::Locate(platform::ProgramFolder(), &filesError);
  if (!filesError.empty())
    std::fprintf(stderr, "tarnel: %s: the records of this sitting are kept in memory only\n", filesError.c_str());
  services.runtimeFolder = runtime;
  // For comparing runs: the main tick every 50 ms whether or not it has work.
  if (const char* always = std::getenv("TARNEL_TICK_ALWAYS")) services.tickAlwaysOn = std::string(always) == "1";

  int status = 0;
  {
    state::Client client(std::move(services));

    platform::sdl::Backend backend(loop, client.desktop);
    std::string sdlError;
    if (!backend.Start(&sdlError)) std::fprintf(stderr, "tarnel: no display: %s\n", sdlError.c_str());
    // On a large screen every window is drawn larger; the layout keeps its
    // design pixels and sees the screen divided by the factor.
    const platform::ui::Size screen = platform::ScreenSize();
    const double uiScale =
        platform::sdl::ChooseUiScaleFromSetting(client.services.files.Setting("Display", "Scale"), screen);
    client.desktop.SetUiScale(uiScale);
    client.services.screen = platform::sdl::ScaledScreen(screen, uiScale);
    client.desktop.SetScreenSize(client.services.screen);
    backend.double_picture = [](const platform::ui::Picture& p) { return media::DecodeDouble(p); };
    // The table window first, then the sound device: the start-up's music
    // begins once the window is on the screen.
    if (backend.Started()) {
      sound.DeferOpen();
      backend.after_first_sync = [&client, &sound] {
        if (!sound.FinishOpen()) media::SoundDeviceMissing(client);
      };
    }

    std::string automationError;
    std::unique_ptr<platform::Automation> automation =
        platform::Automation::FromEnvironment(loop, client.desktop, &automationError);
    if (!automation && !automationError.empty())
      std::fprintf(stderr, "tarnel: automation: %s\n", automationError.c_str());
    if (automation) {
      automation->state = [&client] { return run::StateJson(client); };
      automation->screenshot = [&backend](const platform::ui::Form& form) {
        return backend.Screenshot(form);
      };
    }
    platform::sdl::SdlMessageBoxes sdlBoxes(backend.Started() ? &backend : nullptr, automation != nullptr);
    platform::ui::RecordingMessageBoxes recorded(client.desktop, sdlBoxes);
    boxes.target = &recorded;

    // Closing the table window (or the session asking the program to end)
    // is the orderly shutdown.
#ifdef TARNEL_RECONNECT_INTERVAL_MS
    // The test build only: the reconnect attempts come faster, so that an
    // end-to-end run of all 21 failed attempts takes seconds.
    client.frmReconnect.TimerCount.SetInterval(TARNEL_RECONNECT_INTERVAL_MS);
#endif
    client.MainForm.form.on_close_request = [&client] { run::Form_Unload(client); };
    backend.on_quit = [&client] { run::Form_Unload(client); };
    // SIGTERM and SIGINT as the session's request to end, taken at once
    // (SDL would see them only at its next look at the display).
    platform::StopSignals stopSignals(loop, [&client] { run::Form_Unload(client); });

    try {
      run::Form_Load(client, commandLine);
      loop.Run();
    } catch (const platform::ProgramEnded& e) {
      status = e.Status();
    }
    socket.Close();
    boxes.target = nullptr;
  }
  return status;
}
