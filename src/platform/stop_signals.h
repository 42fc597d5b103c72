// SIGINT and SIGTERM (the session ending, a kill from the lobby) as events
// of the loop: the signal handler only writes a byte to a pipe the loop
// watches, so the program ends on the signal at once, even while it sleeps
// with nothing to do.
#pragma once

#include <functional>

#include "platform/loop.h"

namespace platform {

class StopSignals {
 public:
  // `onStop` runs on the loop after one or more signals came. One
  // StopSignals at a time in a program.
  StopSignals(Loop& loop, std::function<void()> onStop);
  // Restores the handlers that were there before.
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // False when the pipe or a handler could not be set up (the signals then
  // act as they did before).
  bool Ok() const { return watch_ >= 0; }

 private:
  Loop& loop_;
  std::function<void()> onStop_;
  int watch_ = -1;
};

}  // namespace platform
