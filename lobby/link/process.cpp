#include "lobby/link/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/loop.h"

namespace lobby {

void CatchStopSignals(void (*handler)(int)) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

pid_t Spawn(const std::vector<std::string>& argv, const SpawnOptions& options) {
  // Everything the child needs is made before fork (the lobby window's
  // display library may run threads): after it only async-signal-safe calls.
  std::vector<char*> cargv;
  for (const std::string& a : argv) cargv.push_back(const_cast<char*>(a.c_str()));
  cargv.push_back(nullptr);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  for (const auto& [name, value] : options.env) {
    const std::string prefix = name + "=";
    std::erase_if(env, [&](const std::string& e) { return e.compare(0, prefix.size(), prefix) == 0; });
    if (value) env.push_back(prefix + *value);
  }
  std::vector<char*> cenv;
  for (std::string& e : env) cenv.push_back(e.data());
  cenv.push_back(nullptr);
  const std::string failed = options.program + ": cannot start " + argv.at(0) + "\n";

  pid_t pid = fork();
  if (pid != 0) return pid;
  signal(SIGINT, SIG_DFL);
  signal(SIGTERM, SIG_DFL);
  signal(SIGPIPE, SIG_DFL);
  if (options.stdoutFd >= 0) dup2(options.stdoutFd, STDOUT_FILENO);
  if (options.nullInput) {
    int devnull = open("/dev/null", O_RDONLY);
    if (devnull >= 0) dup2(devnull, STDIN_FILENO);
  }
  if (options.searchPath)
    execvpe(cargv[0], cargv.data(), cenv.data());
  else
    execve(cargv[0], cargv.data(), cenv.data());
  if (write(STDERR_FILENO, failed.data(), failed.size()) < 0) {
  }
  _exit(127);
}

int ExitStatus(int waitStatus) {
  return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
}

std::optional<int> Reap(pid_t pid) {
  int status = 0;
  if (pid <= 0 || waitpid(pid, &status, WNOHANG) != pid) return std::nullopt;
  return ExitStatus(status);
}

EndWatch::EndWatch(platform::Loop& loop, pid_t pid, std::function<void()> ended)
    : loop_(loop), ended_(std::move(ended)) {
  if (pid <= 0) return;
  // The raw call: it needs no newer C library than the kernel has.
  const long fd = syscall(SYS_pidfd_open, pid, 0);
  if (fd < 0) return;
  fd_ = static_cast<int>(fd);
  fcntl(fd_, F_SETFD, FD_CLOEXEC);
  watch_ = loop_.Watch(fd_, platform::WatchEvents::Read, [this](platform::WatchEvents) {
    // Readable from the exit on, also once reaped: told once. Nothing of
    // this object is touched after `ended`, which may destroy it.
    loop_.Unwatch(watch_);
    watch_ = -1;
    std::function<void()> ended = ended_;
    if (ended) ended();
  });
}

EndWatch::~EndWatch() {
  if (watch_ >= 0) loop_.Unwatch(watch_);
  if (fd_ >= 0) close(fd_);
}

int Stop(pid_t pid) {
  if (pid <= 0) return 0;
  kill(pid, SIGTERM);
  int status = 0;
  for (int i = 0; i < 300; ++i) {
    if (waitpid(pid, &status, WNOHANG) == pid) return status;
    usleep(10000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return status;
}

}  // namespace lobby
