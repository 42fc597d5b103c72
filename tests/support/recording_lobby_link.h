// A lobby link that records what the table posts and lets a test play the
// lobby: which windows exist, and messages delivered to a listener.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/lobby_link.h"
#include "platform/loop.h"

namespace platform {

class RecordingLobbyLink final : public LobbyLink {
 public:
  // With a loop, Deliver() hands messages over on the next loop iteration,
  // as the real link does; without one, at once.
  explicit RecordingLobbyLink(Loop* loop = nullptr) : loop_(loop) {}

  struct Posted {
    std::string caption;
    WindowMessage message;
    bool viaSend = false;
    bool accepted = false;
    bool operator==(const Posted&) const = default;
  };

  bool WindowExists(const std::string& caption) override;
  bool Post(const std::string& caption, uint32_t msg, uint32_t wParam, uint32_t lParam) override;
  bool Send(const std::string& caption, uint32_t msg, uint32_t wParam, uint32_t lParam) override;
  std::unique_ptr<LobbyListener> Listen(const std::string& caption, Handler handler) override;

  // The lobby (or anyone) sends a message to the window listening under
  // `caption`; false when nobody listens there.
  bool Deliver(const std::string& caption, WindowMessage message);
  bool Listening(const std::string& caption) const { return listeners_.count(caption) != 0; }

  // Windows other than listeners that exist (the lobby's caption, say).
  std::set<std::string> windows;
  std::vector<Posted> posted;
  int lookups = 0;  // WindowExists calls

 private:
  class Listener;
  Loop* loop_;
  std::map<std::string, std::shared_ptr<Handler>> listeners_;
};

}  // namespace platform
