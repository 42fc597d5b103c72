/*
 * Opens the lobby's listener on the link under a caption and routes each message from the table to
 * the optional hooks, posting back whatever AnswerTo gives to the table's caption, so a 771 draws
 * a 1125.
 */
#include "lobby/link/hall_window.h"

#include "lobby/link/launch.h"

namespace lobby {

std::unique_ptr<HallWindow> HallWindow::Open(platform::LobbyLink& link, const std::string& caption,
                                             std::string tableWindow) {
  std::unique_ptr<HallWindow> w(new HallWindow(link, std::move(tableWindow)));
  HallWindow* raw = w.get();
  w->listener_ = link.Listen(caption, [raw](const platform::WindowMessage& m) { raw->Receive(m); });
  if (!w->listener_) return nullptr;
  return w;
}

bool HallWindow::PostToTable(uint32_t msg, uint32_t wParam, uint32_t lParam) {
  return link_.Post(tableWindow_, msg, wParam, lParam);
}

void HallWindow::Receive(const platform::WindowMessage& m) {
  if (on_message) on_message(m);
  // A zero answer means nothing is posted, and on_answer is then not called.
  if (uint32_t answer = AnswerTo(m.msg)) {
    const bool delivered = PostToTable(answer);
    if (on_answer) on_answer(answer, delivered);
  }
}

}  // namespace lobby
