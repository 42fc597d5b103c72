// The lobby's side of the lobby link: the window that owns the lobby
// caption, takes the table's window messages and answers them as a lobby
// does (a 771 gets the query 1125 back). The stand-in prints what it
// receives; the lobby window also restores and minimises itself.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/lobby_link.h"

namespace lobby {

class HallWindow {
 public:
  // Owns `caption` on `link` and answers the table window `tableWindow`.
  // nullptr when the caption is taken (another lobby runs).
  static std::unique_ptr<HallWindow> Open(platform::LobbyLink& link, const std::string& caption,
                                          std::string tableWindow);

  const std::string& TableWindow() const { return tableWindow_; }
  void SetTableWindow(std::string caption) { tableWindow_ = std::move(caption); }
  // Posts to the table window; false when it is not there.
  bool PostToTable(uint32_t msg, uint32_t wParam = 0, uint32_t lParam = 0);

  // Every message from the table, before it is answered.
  std::function<void(const platform::WindowMessage&)> on_message;
  // The answer posted, and whether the table window took it.
  std::function<void(uint32_t answer, bool delivered)> on_answer;

 private:
  HallWindow(platform::LobbyLink& link, std::string tableWindow)
      : link_(link), tableWindow_(std::move(tableWindow)) {}
  void Receive(const platform::WindowMessage& m);

  platform::LobbyLink& link_;
  std::string tableWindow_;
  std::unique_ptr<platform::LobbyListener> listener_;
};

}  // namespace lobby
