// A Client for benchmarks and fuzz targets (no GoogleTest): the virtual
// clock, the in-memory socket, the recording lobby link, message boxes that
// show nothing, a recording sound channel, the embedded pictures and a
// private folder for the program and the single-instance lock. Header-only,
// so targets that do not link the test support library can use it with
// fake_socket.cpp and recording_lobby_link.cpp.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "media/image_resource.h"
#include "platform/loop.h"
#include "platform/message_boxes.h"
#include "run/startup.h"
#include "state/client.h"
#include "support/fake_socket.h"
#include "support/recording_lobby_link.h"
#include "support/recording_sound.h"

namespace testing_client {

class SilentBoxes final : public platform::MessageBoxes {
 public:
  void Show(const std::string&, const std::string&) override {}
};

// Pictures decode once for the whole run.
inline media::PictureCache& SharedPictures() {
  static media::PictureCache cache;
  return cache;
}

// The launch command line the rig starts with (outside hall mode).
inline constexpr const char* kRigLaunch = "alice$pw$127.0.0.1$6000$room$0$$0$$$0$$$0$0$";

// How a ClientRig is made.
struct ClientRigOptions {
  std::string parent = "/tmp";          // where the private folder is made
  std::string prefix = "tarnel-bench";  // its name before "-XXXXXX"
  // Pictures from the cache shared by every rig, or from the rig's own.
  bool sharedPictures = true;
  // Window design pictures; none when empty.
  std::function<platform::ui::PicturePtr(const std::string&)> loadDesignPicture;
};

class ClientRig {
 public:
  using Options = ClientRigOptions;

  explicit ClientRig(Options options = {}) {
    std::string tmpl = options.parent + "/" + options.prefix + "-XXXXXX";
    folder = ::mkdtemp(tmpl.data());
    lobby.windows.insert("Quillmere");
    state::Services s;
    s.loop = loop.get();
    s.socket = &socket;
    s.lobby = &lobby;
    s.messageBoxes = &boxes;
    s.sound = &sound;
    if (options.sharedPictures)
      s.loadPicture = [](int id) { return SharedPictures().Get(id); };
    else
      s.loadPicture = [this](int id) { return pictures.Get(id); };
    s.loadDesignPicture = std::move(options.loadDesignPicture);
    s.files = platform::ProgramFiles::BesideProgram(folder);
    s.runtimeFolder = folder;
    client = std::make_unique<state::Client>(std::move(s));
    // The voice choice draws from this generator; a fixed seed makes a run
    // (and a fuzz input that fails) repeat exactly.
    client->media.random.seed(20261213);
  }
  ~ClientRig() {
    client.reset();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
  ClientRig(const ClientRig&) = delete;
  ClientRig& operator=(const ClientRig&) = delete;

  // The start-up with kRigLaunch, without the loop iteration that connects.
  void Load() { run::Form_Load(*client, kRigLaunch); }
  // The start-up and the connection accepted on the next loop iteration.
  void Start() {
    Load();
    loop->Advance(0);
  }

  std::unique_ptr<platform::Loop> loop = platform::Loop::Virtual();
  platform::FakeSocket socket{*loop};
  platform::RecordingLobbyLink lobby{loop.get()};
  SilentBoxes boxes;
  platform::RecordingSound sound{loop.get()};
  media::PictureCache pictures;
  std::string folder;
  std::unique_ptr<state::Client> client;
};

}  // namespace testing_client
