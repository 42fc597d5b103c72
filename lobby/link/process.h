// The child processes of the lobby and the demo: started with fork/exec in
// their own session of signals (default SIGINT, SIGTERM, SIGPIPE), watched
// without blocking, and stopped with SIGTERM, then SIGKILL.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {
class Loop;
}

namespace lobby {

struct SpawnOptions {
  // The child's standard output (-1: the parent's).
  int stdoutFd = -1;
  // Standard input from /dev/null instead of the parent's.
  bool nullInput = false;
  // Look the program up in PATH (a bare name); otherwise argv[0] is a path.
  bool searchPath = false;
  // Set (a value) or removed (nullopt) in the child before exec, in order.
  std::vector<std::pair<std::string, std::optional<std::string>>> env;
  // Prefix of the line on stderr when exec fails ("tarnel-lobby").
  std::string program = "tarnel-lobby";
};

// SIGINT and SIGTERM call `handler` (which notes them for the program's
// loop); SIGPIPE is ignored.
void CatchStopSignals(void (*handler)(int));

// The child's pid, or -1 when fork failed. A child that cannot exec says
// so on stderr and exits with 127.
pid_t Spawn(const std::vector<std::string>& argv, const SpawnOptions& options = {});

// A wait status as a program's exit status: the exit code, or 128 + the
// signal that killed it.
int ExitStatus(int waitStatus);

// The exit status when `pid` has ended (reaped), nothing while it runs.
std::optional<int> Reap(pid_t pid);

// Runs `ended` on the loop once the child `pid` has ended (not yet
// reaped: the caller reaps it), with no wake-up before: the loop watches a
// pidfd. Ok() is false where the kernel has none (before Linux 5.3); the
// caller then looks with Reap on a timer. `ended` runs once; the watch may
// be destroyed from inside it.
class EndWatch {
 public:
  EndWatch(platform::Loop& loop, pid_t pid, std::function<void()> ended);
  ~EndWatch();
  EndWatch(const EndWatch&) = delete;
  EndWatch& operator=(const EndWatch&) = delete;
  bool Ok() const { return fd_ >= 0; }

 private:
  platform::Loop& loop_;
  std::function<void()> ended_;
  int fd_ = -1;
  int watch_ = -1;
};

// SIGTERM, up to three seconds for the process to end, then SIGKILL; the
// wait status (0 for pid <= 0).
int Stop(pid_t pid);

}  // namespace lobby
