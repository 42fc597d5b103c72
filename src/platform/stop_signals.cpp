#include "platform/stop_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

namespace {

// The pipe's two ends while a StopSignals lives (one at a time), and the
// handlers it replaced.
int g_read = -1;
volatile sig_atomic_t g_write = -1;
struct sigaction g_oldInt {}, g_oldTerm {};

void OnSignal(int) {
  // Only async-signal-safe calls here; a full pipe already holds a wake-up.
  const int saved = errno;
  const char byte = 1;
  if (g_write >= 0) (void)!write(g_write, &byte, 1);
  errno = saved;
}

}  // namespace

StopSignals::StopSignals(Loop& loop, std::function<void()> onStop) : loop_(loop), onStop_(std::move(onStop)) {
  if (g_read >= 0) return;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return;
  g_read = fds[0];
  g_write = fds[1];
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGINT, &sa, &g_oldInt);
  sigaction(SIGTERM, &sa, &g_oldTerm);
  watch_ = loop_.Watch(g_read, WatchEvents::Read, [this](WatchEvents) {
    char buf[64];
    int got = 0;
    for (ssize_t n; (n = read(g_read, buf, sizeof buf)) > 0;) got += static_cast<int>(n);
    if (got > 0 && onStop_) onStop_();
  });
}

StopSignals::~StopSignals() {
  if (watch_ < 0) return;
  loop_.Unwatch(watch_);
  sigaction(SIGINT, &g_oldInt, nullptr);
  sigaction(SIGTERM, &g_oldTerm, nullptr);
  const int w = g_write;
  g_write = -1;
  close(w);
  close(g_read);
  g_read = -1;
}

}  // namespace platform
