/*
 * Runs a private practice server. Start makes a temporary folder with mkdtemp, writes a
 * one-account file with a fresh random password, spawns the server with its standard output on a
 * pipe and reads the port from that output. From then on the caller must keep calling Drain so the
 * pipe never fills; Drain copies the output into a log in the same folder. Ended reaps the server
 * once it has exited. Stop, which Start's failures and the destructor also run, ends the process,
 * closes both descriptors, wipes the password and removes the log, the account file and the
 * folder.
 */
#include "lobby/link/practice.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <vector>

#include "lobby/link/process.h"
#include "server/engine/accounts.h"

namespace lobby {

namespace {

// The server's first line, "listening on HOST:PORT", names its port; 0 when
// it does not come (the port was taken and the server gave up).
int ReadPort(int fd) {
  std::string line;
  // Bytes are read one at a time, so nothing past the port line is taken before Drain takes over.
  // Only idle 100 ms polls count toward the ten seconds.
  for (int waited = 0; waited < 10000;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) {
      waited += 100;
      continue;
    }
    char c;
    // End of file or a read error means the output has closed, so 0 is returned at once.
    if (read(fd, &c, 1) != 1) return 0;
    if (c != '\n') {
      line.push_back(c);
      continue;
    }
    auto colon = line.rfind(':');
    if (line.rfind("listening on ", 0) == 0 && colon != std::string::npos)
      return std::atoi(line.c_str() + colon + 1);
    line.clear();
  }
  return 0;
}

}  // namespace

std::string RandomPassword() {
  static const char kAlphabet[] = "abcdefghijkmnpqrstuvwxyzACDEFGHJKLMNPQRTUVWXY34679";
  unsigned char bytes[12] = {};
  int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    if (read(fd, bytes, sizeof bytes) != static_cast<ssize_t>(sizeof bytes)) std::memset(bytes, 0, sizeof bytes);
    close(fd);
  }
  std::string pw;
  // Each random byte picks a character by remainder; with 50 characters, a byte of 120 selects
  // index 20.
  for (unsigned char b : bytes) pw.push_back(kAlphabet[b % (sizeof kAlphabet - 1)]);
  return pw;
}

bool PracticeServer::Start(const std::string& serverBin, const PracticeOptions& options, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    Stop();
    return false;
  };
  // Clearing any earlier run first lets Start be called again on the same object.
  Stop();
  char tmpl[] = "/tmp/tarnel-demo-XXXXXX";
  if (!mkdtemp(tmpl)) return fail(std::string("mkdtemp: ") + std::strerror(errno));
  work_ = tmpl;
  accounts_ = work_ + "/accounts";
  password_ = RandomPassword();
  std::string why;
  if (!server::AppendAccount(accounts_, kAccount, password_, &why)) return fail(why);

  // Port 0: the server takes a free port and prints it on its first line.
  int fds[2];
  // O_CLOEXEC keeps both ends out of other children; the dup2 in the child gives the server a copy
  // of the write end without the flag.
  if (pipe2(fds, O_CLOEXEC) != 0) return fail(std::string("pipe: ") + std::strerror(errno));
  const std::string seed = options.seed.empty() ? std::to_string(static_cast<long>(std::time(nullptr))) : options.seed;
  std::vector<std::string> args = {serverBin,   "--listen", "127.0.0.1:0",     "--bots",        "--bot-chat",
                                   "--accounts", accounts_, "--think-ms",      options.thinkMs, "--seed",
                                   seed,         "--turn-seconds", options.turnSeconds};
  if (options.props) args.push_back("--props");
  SpawnOptions spawn;
  spawn.stdoutFd = fds[1];
  spawn.nullInput = true;
  spawn.program = "tarnel-demo";
  pid_ = Spawn(args, spawn);
  // The write end is closed here so that the read end sees end of file once the server exits,
  // which is how Drain reports false.
  close(fds[1]);
  out_ = fds[0];
  if (pid_ < 0) return fail("fork failed");
  port_ = ReadPort(out_);
  if (port_ == 0) return fail("the server did not start");
  log_ = work_ + "/server.log";
  // If this open fails, logFd_ stays -1 and Drain still empties the pipe but drops the text.
  logFd_ = open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  // Non-blocking from here on, so Drain stops at EAGAIN once the pipe is empty instead of waiting.
  fcntl(out_, F_SETFL, fcntl(out_, F_GETFL) | O_NONBLOCK);
  return true;
}

bool PracticeServer::Drain() {
  if (out_ < 0) return false;
  char buf[4096];
  ssize_t r;
  while ((r = read(out_, buf, sizeof buf)) > 0) {
    if (logFd_ >= 0 && write(logFd_, buf, static_cast<size_t>(r)) < 0) {
    }
  }
  // The result is true only when the read stopped because nothing was waiting or a signal
  // interrupted it; end of output or any other error gives false.
  return r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
}

std::optional<int> PracticeServer::Ended() {
  auto status = Reap(pid_);
  // Once the server is reaped, pid_ is -1, so Stop sends no signal to that number.
  if (status) pid_ = -1;
  return status;
}

void PracticeServer::Stop() {
  if (pid_ > 0) lobby::Stop(pid_);
  pid_ = -1;
  if (out_ >= 0) close(out_);
  out_ = -1;
  if (logFd_ >= 0) close(logFd_);
  logFd_ = -1;
  port_ = 0;
  // The password is overwritten in place before it is cleared, so its characters do not stay in
  // the string's buffer.
  std::fill(password_.begin(), password_.end(), '\0');
  password_.clear();
  // The files are removed before the folder, since rmdir removes only an empty directory.
  if (!log_.empty()) unlink(log_.c_str());
  if (!accounts_.empty()) unlink(accounts_.c_str());
  if (!work_.empty()) rmdir(work_.c_str());
  log_.clear();
  accounts_.clear();
  work_.clear();
}

}  // namespace lobby
