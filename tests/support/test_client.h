// A Client built for tests: the virtual clock, the in-memory socket, the
// recording lobby link, message boxes and sound channel, the embedded
// pictures, a private runtime folder, and a forced screen size. Helpers
// start the table with a launch command line, move time on in ticks and
// catch the program's end.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "media/image_resource.h"
#include "platform/end_program.h"
#include "platform/loop.h"
#include "run/startup.h"
#include "state/client.h"
#include "support/fake_socket.h"
#include "support/recording_lobby_link.h"
#include "support/recording_message_boxes.h"
#include "support/recording_sound.h"

namespace testing_client {

inline constexpr const char* kLobby = "Quillmere";  // the fixed caption outside hall mode

// The fifteen launch fields, each closed by "$".
struct Launch {
  std::string user = "alice";
  std::string pass = "secret";
  std::string host = "127.0.0.1";
  std::string port = "6000";
  std::string room = "新手房";
  std::string proxyType = "0";
  std::string proxyHost = "";
  std::string proxyPort = "0";
  std::string proxyUser = "";
  std::string proxyPass = "";
  std::string hallMode = "0";
  std::string hallTitle = "ignored outside hall mode";
  std::string tableCaption = "Table 3";
  std::string propSwitch = "0";
  std::string propParam = "0";
  std::string tail = "";  // anything after the fifteenth "$"

  std::string Line() const {
    std::string s;
    for (const std::string* f :
         {&user, &pass, &host, &port, &room, &proxyType, &proxyHost, &proxyPort, &proxyUser, &proxyPass,
          &hallMode, &hallTitle, &tableCaption, &propSwitch, &propParam})
      s += *f + "$";
    return s + tail;
  }
};

class TempFolder {
 public:
  TempFolder() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "tarnel-client-XXXXXX").string();
    path_ = ::mkdtemp(tmpl.data());
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

class TestClient {
 public:
  explicit TestClient(platform::ui::Size screen = {1024, 768}, bool tickAlwaysOn = false) {
    lobby.windows.insert(kLobby);
    state::Services s;
    s.loop = loop.get();
    s.socket = &socket;
    s.lobby = &lobby;
    s.messageBoxes = &boxes;
    s.sound = &sound;
    s.loadPicture = [this](int id) { return pictures.Get(id); };
    s.loadDesignPicture = [](const std::string& name) { return media::DecodeDesignPicture(name); };
    s.files = platform::ProgramFiles::BesideProgram(folder.Path());
    s.runtimeFolder = folder.Path();
    s.screen = screen;
    s.tickAlwaysOn = tickAlwaysOn;
    client = std::make_unique<state::Client>(std::move(s));
  }

  state::Client& c() { return *client; }

  // Runs the start-up; the exit status when the program ended there.
  std::optional<int> Start(const std::string& line) {
    return Catch([&] { run::Form_Load(*client, line); });
  }
  std::optional<int> Start(const Launch& l = {}) { return Start(l.Line()); }
  // Start-up and connection accepted (the fake socket connects on the next
  // loop iteration).
  void StartConnected(const Launch& l = {}) {
    ASSERT_FALSE(Start(l).has_value());
    ASSERT_FALSE(Advance(0).has_value());
    ASSERT_EQ(socket.State(), platform::kSockConnected);
  }

  // Moves the virtual clock; the exit status when the program ended.
  std::optional<int> Advance(int64_t ms) {
    return Catch([&] { loop->Advance(ms); });
  }
  std::optional<int> Ticks(int n) { return Advance(50LL * n); }

  template <typename Fn>
  std::optional<int> Catch(Fn&& fn) {
    try {
      fn();
    } catch (const platform::ProgramEnded& e) {
      ended = e.Status();
      return e.Status();
    }
    return std::nullopt;
  }

  // Lobby messages posted (not system commands) to the lobby, in order.
  std::vector<uint32_t> HallCodes() const {
    std::vector<uint32_t> out;
    for (const auto& p : lobby.posted)
      if (p.caption == kLobby && p.message.msg != platform::WM_SYSCOMMAND) out.push_back(p.message.msg);
    return out;
  }
  std::vector<uint32_t> HallCommands() const {
    std::vector<uint32_t> out;
    for (const auto& p : lobby.posted)
      if (p.caption == kLobby && p.message.msg == platform::WM_SYSCOMMAND) out.push_back(p.message.wParam);
    return out;
  }

  std::unique_ptr<platform::Loop> loop = platform::Loop::Virtual();
  platform::FakeSocket socket{*loop};
  platform::RecordingLobbyLink lobby{loop.get()};
  platform::RecordingMessageBoxes boxes;
  platform::RecordingSound sound{loop.get()};
  TempFolder folder;
  media::PictureCache pictures;
  std::unique_ptr<state::Client> client;
  std::optional<int> ended;
};

}  // namespace testing_client
