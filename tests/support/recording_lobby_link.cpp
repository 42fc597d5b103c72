/*
 * Post records each message, noting whether a known window or a listener accepted it, and forwards
 * it to a listener if one exists. Send is Post plus a flag. Listen stores one handler per caption
 * and returns a Listener that removes it when destroyed. Deliver runs the handler at once or on
 * the loop.
 */
#include "recording_lobby_link.h"

namespace platform {

class RecordingLobbyLink::Listener final : public LobbyListener {
 public:
  Listener(RecordingLobbyLink& link, std::string caption) : link_(link), caption_(std::move(caption)) {}
  // Erasing the entry releases the map's owning pointer, so deliveries still queued for this
  // caption do nothing. The Listener keeps a reference to the link and must not outlive it.
  ~Listener() override { link_.listeners_.erase(caption_); }

 private:
  RecordingLobbyLink& link_;
  std::string caption_;
};

bool RecordingLobbyLink::WindowExists(const std::string& caption) {
  ++lookups;
  return windows.count(caption) != 0 || Listening(caption);
}

bool RecordingLobbyLink::Post(const std::string& caption, uint32_t msg, uint32_t wParam, uint32_t lParam) {
  WindowMessage m{msg, wParam, lParam};
  bool accepted = windows.count(caption) != 0 || Listening(caption);
  posted.push_back({caption, m, false, accepted});
  if (Listening(caption)) Deliver(caption, m);
  return accepted;
}

bool RecordingLobbyLink::Send(const std::string& caption, uint32_t msg, uint32_t wParam, uint32_t lParam) {
  bool accepted = Post(caption, msg, wParam, lParam);
  // This works because Post appends exactly one record, so back() is this call's record.
  posted.back().viaSend = true;
  return accepted;
}

std::unique_ptr<LobbyListener> RecordingLobbyLink::Listen(const std::string& caption, Handler handler) {
  // A second Listen on a live caption gets null, and the first handler stays in place.
  if (Listening(caption)) return nullptr;  // a live window has that caption
  listeners_[caption] = std::make_shared<Handler>(std::move(handler));
  return std::make_unique<Listener>(*this, caption);
}

bool RecordingLobbyLink::Deliver(const std::string& caption, WindowMessage message) {
  auto it = listeners_.find(caption);
  if (it == listeners_.end()) return false;
  // The weak pointer keeps a queued delivery from extending the handler's life.
  std::weak_ptr<Handler> target = it->second;
  auto run = [target, message] {
    if (auto h = target.lock(); h && *h) (*h)(message);
  };
  if (loop_) {
    loop_->Post(run);
  } else {
    run();
  }
  return true;
}

}  // namespace platform
