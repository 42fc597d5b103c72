/*
 * Relays TCP bytes between accepted clients and a target server on a worker thread. The test's
 * thread changes the controls and then writes a byte to the wake pipe, so the worker's poll
 * returns at once; cut and refuse are guarded by the mutex, and hold and trickle are atomics. Each
 * round of Run applies any cut and the refuse setting, then polls the wake pipe, the listening
 * socket and both ends of every pair. It then accepts at most one client and moves bytes through
 * each pair's two buffers. A pair is dropped, with both sockets reset, as soon as either side
 * fails.
 */
#include "support/fault_relay.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

namespace e2e {

namespace {

// One relayed connection: the accepted client socket, the socket to the target, and, for each
// direction, the bytes read from one side that still wait to be written to the other.
struct Pair {
  int client = -1, server = -1;
  std::vector<unsigned char> toClient, toServer;
};

// Closing with a zero linger sends a reset instead of a orderly close.
void Reset(int fd) {
  if (fd < 0) return;
  linger l{1, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
  ::close(fd);
}

int ConnectTo(const std::string& host, int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  ::inet_pton(AF_INET, host.c_str(), &a.sin_addr);
  // This connect blocks, so the worker waits here for the target's answer. The caller makes the
  // socket non-blocking only afterwards.
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Writes what the buffer holds (one byte when trickling); false when the
// peer has gone.
bool Flush(int fd, std::vector<unsigned char>& buf, bool trickle) {
  while (!buf.empty()) {
    // When trickling, a single byte is sent, then a millisecond's sleep, then the call returns.
    // Each poll round thus gives that client at most one byte, and the rest waits in buf.
    const size_t n = trickle ? 1 : buf.size();
    const ssize_t w = ::send(fd, buf.data(), n, MSG_NOSIGNAL | MSG_DONTWAIT);
    // A full send buffer (EAGAIN) keeps the connection and leaves the unsent bytes in buf. Any
    // other error means the peer is gone.
    if (w < 0) return errno == EAGAIN || errno == EWOULDBLOCK;
    buf.erase(buf.begin(), buf.begin() + w);
    if (trickle) {
      ::usleep(1000);
      return true;
    }
  }
  return true;
}

}  // namespace

FaultRelay::FaultRelay(std::string targetHost, int targetPort)
    : targetHost_(std::move(targetHost)), targetPort_(targetPort) {
  // If the pipe or the first listen fails, no worker starts and port_ stays 0, so Listening()
  // reports false.
  if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) return;
  if (!Relisten()) return;
  thread_ = std::thread([this] { Run(); });
}

FaultRelay::~FaultRelay() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  // The wake byte ends the worker's poll at once, so it sees stop_ without waiting out the 200 ms
  // timeout.
  if (wake_[1] >= 0) (void)!::write(wake_[1], "x", 1);
  if (thread_.joinable()) thread_.join();
  // The listening socket is closed only after the join, because the worker may close and reopen
  // it.
  if (listenFd_ >= 0) ::close(listenFd_);
  for (int fd : wake_)
    if (fd >= 0) ::close(fd);
}

bool FaultRelay::Relisten() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return false;
  const int one = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  // On the first call port_ is 0, so the system picks a port. Later calls, once refuse is cleared,
  // bind that same port again, with SO_REUSEADDR set before the bind.
  a.sin_port = htons(static_cast<uint16_t>(port_));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 16) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    ::close(fd);
    return false;
  }
  // getsockname reads back the port the system chose.
  port_ = ntohs(a.sin_port);
  listenFd_ = fd;
  return true;
}

void FaultRelay::Cut() {
  std::lock_guard<std::mutex> lock(mutex_);
  cut_ = true;
  (void)!::write(wake_[1], "x", 1);
}

void FaultRelay::SetRefuse(bool on) {
  std::lock_guard<std::mutex> lock(mutex_);
  refuse_ = on;
  (void)!::write(wake_[1], "x", 1);
}

void FaultRelay::SetHold(bool on) {
  // No lock is taken because hold_ is atomic; the wake byte makes the worker read it again.
  hold_ = on;
  (void)!::write(wake_[1], "x", 1);
}

void FaultRelay::SetTrickle(bool on) {
  trickle_ = on;
  (void)!::write(wake_[1], "x", 1);
}

void FaultRelay::Run() {
  std::vector<Pair> pairs;
  for (;;) {
    bool cut = false, refuse = false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stop_) break;
      // cut_ is consumed here, so a Cut resets only the pairs that exist at this point, not ones
      // accepted later.
      cut = std::exchange(cut_, false);
      refuse = refuse_;
    }
    if (cut) {
      for (Pair& p : pairs) {
        Reset(p.client);
        Reset(p.server);
      }
      pairs.clear();
    }
    // Closing the listener makes new connects fail, while the pairs already open keep relaying.
    if (refuse && listenFd_ >= 0) {
      ::close(listenFd_);
      listenFd_ = -1;
    } else if (!refuse && listenFd_ < 0) {
      // If Relisten fails, listenFd_ stays -1 and the next round tries again.
      Relisten();
    }
    bool hold = hold_, trickle = trickle_;

    std::vector<pollfd> fds;
    fds.push_back({wake_[0], POLLIN, 0});
    if (listenFd_ >= 0) fds.push_back({listenFd_, POLLIN, 0});
    const size_t first = fds.size();
    for (Pair& p : pairs) {
      // While holding, POLLOUT is not requested, so buffered bytes stay put. POLLIN stays on, so
      // reading goes on and the buffers grow.
      const bool outC = !hold && !p.toClient.empty(), outS = !hold && !p.toServer.empty();
      fds.push_back({p.client, static_cast<short>(POLLIN | (outC ? POLLOUT : 0)), 0});
      fds.push_back({p.server, static_cast<short>(POLLIN | (outS ? POLLOUT : 0)), 0});
    }
    // Trickling polls every millisecond, since each round sends only one byte to each client.
    const bool busy = trickle && !hold;
    ::poll(fds.data(), fds.size(), busy ? 1 : 200);
    // A control set while polling applies to the bytes that woke the poll.
    hold = hold_;
    trickle = trickle_;
    if (fds[0].revents & POLLIN) {
      char drain[64];
      // Every pending wake byte is drained, so several controls set since the last round count as
      // one wake-up.
      while (::read(wake_[0], drain, sizeof drain) > 0) {
      }
    }
    // listenFd_ changes only above, before fds is built, so whenever it is open fds[1] is its
    // entry.
    if (listenFd_ >= 0 && (fds[1].revents & POLLIN)) {
      const int c = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (c >= 0) {
        // If the target cannot be reached, the client is reset and sees its connection end at
        // once.
        const int s = ConnectTo(targetHost_, targetPort_);
        if (s < 0) {
          Reset(c);
        } else {
          ::fcntl(s, F_SETFL, ::fcntl(s, F_GETFL) | O_NONBLOCK);
          const int one = 1;
          ::setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
          ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
          // The new pair is appended past `polled`, so this round carries it over untouched.
          pairs.push_back({c, s, {}, {}});
          ++accepted_;
        }
      }
    }
    std::vector<Pair> kept;
    // Pairs accepted in this round have no poll entries yet.
    const size_t polled = (fds.size() - first) / 2;
    for (size_t i = 0; i < pairs.size(); ++i) {
      if (i >= polled) {
        kept.push_back(std::move(pairs[i]));
        continue;
      }
      Pair& p = pairs[i];
      bool alive = true;
      // Each pair has two entries, client then server, after the wake entry and the listener
      // entry. first is 2 when the listener is open and 1 otherwise; with the listener open, pair
      // 1 uses fds[4] and fds[5].
      const pollfd& pc = fds[first + 2 * i];
      const pollfd& ps = fds[first + 2 * i + 1];
      unsigned char buf[16384];
      auto take = [&](int fd, short revents, std::vector<unsigned char>& into) {
        // POLLHUP and POLLERR also lead to a recv, and its 0 or error marks the pair dead.
        if (!(revents & (POLLIN | POLLHUP | POLLERR))) return;
        const ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0) {
          into.insert(into.end(), buf, buf + n);
        } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
          alive = false;
        }
      };
      take(p.client, pc.revents, p.toServer);
      take(p.server, ps.revents, p.toClient);
      if (!hold) {
        const size_t before = p.toClient.size();
        alive = Flush(p.client, p.toClient, trickle) && alive;
        // Only bytes actually written are counted: with 10 buffered and one sent by trickle, this
        // adds 1.
        bytesToClient_ += static_cast<long>(before - p.toClient.size());
        // Bytes toward the server are never trickled.
        alive = Flush(p.server, p.toServer, false) && alive;
      }
      if (alive) {
        kept.push_back(std::move(p));
      } else {
        // One side went: the other sees its connection end the same way.
        Reset(p.client);
        Reset(p.server);
      }
    }
    pairs = std::move(kept);
  }
  // On stop, the connections still open are reset as well.
  for (Pair& p : pairs) {
    Reset(p.client);
    Reset(p.server);
  }
}

}  // namespace e2e
