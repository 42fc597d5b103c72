#include "platform/socket.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/loop.h"

namespace platform {

namespace {

// A host-name lookup on a helper thread, so that a slow name server does
// not stop the table. The thread owns nothing but this object (shared with
// the socket) and its end of a socket pair, on which it signals completion.
struct Lookup {
  std::string host, port;
  addrinfo* result = nullptr;
  int rc = EAI_FAIL;
  std::atomic<bool> done{false};
  ~Lookup() {
    if (result) freeaddrinfo(result);
  }
};

addrinfo Hints(int flags) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = flags;
  return hints;
}

}  // namespace

struct TcpSocket::Impl {
  addrinfo* addresses = nullptr;
  addrinfo* next = nullptr;  // the address to try after the current one
  Timer connectTimer;
  std::shared_ptr<Lookup> lookup;
  int lookupFd = -1;
  int lookupWatch = -1;
  Loop& loop;
  explicit Impl(Loop& l) : connectTimer(l), loop(l) {}
  ~Impl() {
    FreeAddresses();
    CancelLookup();
  }
  void FreeAddresses() {
    if (addresses) freeaddrinfo(addresses);
    addresses = next = nullptr;
  }
  // The thread finishes on its own; its answer is no longer wanted.
  void CancelLookup() {
    if (lookupWatch >= 0) loop.Unwatch(lookupWatch);
    if (lookupFd >= 0) close(lookupFd);
    lookupWatch = lookupFd = -1;
    lookup.reset();
  }
};

TcpSocket::TcpSocket(Loop& loop)
    : loop_(loop), impl_(std::make_unique<Impl>(loop)), alive_(std::make_shared<bool>(true)) {
  impl_->connectTimer.OnTimer([this] {
    impl_->connectTimer.SetEnabled(false);
    if (state_ == kSockConnecting) Fail();
  });
}

TcpSocket::~TcpSocket() {
  *alive_ = false;
  ReleaseFd();
}

void TcpSocket::ReleaseFd() {
  impl_->CancelLookup();
  if (watch_ >= 0) loop_.Unwatch(watch_);
  watch_ = -1;
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  impl_->connectTimer.SetEnabled(false);
}

void TcpSocket::Fail() {
  ReleaseFd();
  impl_->FreeAddresses();
  out_.clear();
  state_ = kSockError;
}

void TcpSocket::Connect() {
  if (state_ != kSockClosed) Close();
  in_.clear();
  out_.clear();
  state_ = kSockConnecting;
  // The time-out covers the whole attempt, name lookup included.
  if (connectTimeoutMs_ > 0) {
    impl_->connectTimer.SetInterval(connectTimeoutMs_);
    impl_->connectTimer.SetEnabled(true);
  }
  if (port_ <= 0 || port_ > 65535 || host_.empty()) {
    Fail();
    return;
  }
  std::string port = std::to_string(port_);
  // A numeric address needs no lookup.
  addrinfo hints = Hints(AI_NUMERICHOST | AI_NUMERICSERV);
  addrinfo* res = nullptr;
  if (getaddrinfo(host_.c_str(), port.c_str(), &hints, &res) == 0) {
    impl_->addresses = impl_->next = res;
    TryNextAddress();
    return;
  }
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pair) != 0) {
    Fail();
    return;
  }
  auto lookup = std::make_shared<Lookup>();
  lookup->host = host_;
  lookup->port = port;
  try {
    std::thread([lookup, fd = pair[1]] {
      addrinfo h = Hints(AI_ADDRCONFIG | AI_NUMERICSERV);
      lookup->rc = getaddrinfo(lookup->host.c_str(), lookup->port.c_str(), &h, &lookup->result);
      lookup->done.store(true, std::memory_order_release);
      char c = 1;
      send(fd, &c, 1, MSG_NOSIGNAL);  // fails harmlessly when the socket gave up
      close(fd);
    }).detach();
  } catch (const std::system_error&) {
    close(pair[0]);
    close(pair[1]);
    Fail();
    return;
  }
  impl_->lookup = lookup;
  impl_->lookupFd = pair[0];
  impl_->lookupWatch = loop_.Watch(pair[0], WatchEvents::Read, [this](WatchEvents) { LookupDone(); });
}

void TcpSocket::LookupDone() {
  auto lookup = impl_->lookup;
  if (!lookup || !lookup->done.load(std::memory_order_acquire)) return;
  impl_->CancelLookup();
  if (lookup->rc != 0 || !lookup->result) {
    Fail();  // the name does not resolve
    return;
  }
  impl_->addresses = impl_->next = std::exchange(lookup->result, nullptr);
  TryNextAddress();
}

// Starts a connect to the next resolved address; when none is left the
// attempt has failed.
void TcpSocket::TryNextAddress() {
  while (impl_->next) {
    addrinfo* ai = impl_->next;
    impl_->next = ai->ai_next;
    if (watch_ >= 0) loop_.Unwatch(watch_);
    watch_ = -1;
    if (fd_ >= 0) close(fd_);
    fd_ = socket(ai->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) continue;
    int one = 1;
    // 272-byte messages go out one per tick; do not hold them back.
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (sendBufferBytes_ > 0)
      setsockopt(fd_, SOL_SOCKET, SO_SNDBUF, &sendBufferBytes_, sizeof sendBufferBytes_);
    int r = connect(fd_, ai->ai_addr, ai->ai_addrlen);
    if (r == 0) {
      ConnectFinished();
      return;
    }
    if (errno == EINPROGRESS) {
      watch_ = loop_.Watch(fd_, WatchEvents::Write,
                           [this](WatchEvents ready) { OnReady(static_cast<unsigned>(ready)); });
      return;
    }
  }
  Fail();
}

void TcpSocket::ConnectFinished() {
  impl_->connectTimer.SetEnabled(false);
  impl_->FreeAddresses();
  state_ = kSockConnected;
  UpdateWatch();
}

void TcpSocket::UpdateWatch() {
  if (fd_ < 0) return;
  auto events = out_.empty() ? WatchEvents::Read : WatchEvents::ReadWrite;
  // After the peer has closed there is nothing more to read.
  if (state_ == kSockClosing) {
    if (out_.empty()) {
      if (watch_ >= 0) loop_.Unwatch(watch_);
      watch_ = -1;
      return;
    }
    events = WatchEvents::Write;
  }
  if (watch_ < 0) {
    watch_ = loop_.Watch(fd_, events, [this](WatchEvents ready) { OnReady(static_cast<unsigned>(ready)); });
  } else {
    loop_.ChangeWatch(watch_, events);
  }
}

void TcpSocket::OnReady(unsigned ready) {
  auto alive = alive_;
  if (state_ == kSockConnecting) {
    int err = 0;
    socklen_t len = sizeof err;
    if (getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
    if (err == 0) {
      ConnectFinished();
    } else {
      TryNextAddress();
    }
    return;
  }
  if (ready & static_cast<unsigned>(WatchEvents::Write)) {
    FlushOutput();
    if (state_ == kSockError) return;
  }
  if (!(ready & static_cast<unsigned>(WatchEvents::Read)) || state_ != kSockConnected) return;

  size_t before = in_.size();
  bool peerClosed = false;
  for (;;) {
    uint8_t buf[16384];
    ssize_t n = recv(fd_, buf, sizeof buf, 0);
    if (n > 0) {
      in_.insert(in_.end(), buf, buf + n);
      continue;
    }
    if (n == 0) {
      peerClosed = true;
    } else if (errno == EINTR) {
      continue;
    } else if (errno != EAGAIN && errno != EWOULDBLOCK) {
      Fail();  // reset by the peer
    }
    break;
  }
  if (peerClosed) {
    state_ = kSockClosing;
    UpdateWatch();
  }
  // What arrived before the close is reported first.
  if (in_.size() > before && onDataArrival_) {
    auto handler = onDataArrival_;
    handler(static_cast<int>(in_.size()));
    if (!*alive) return;
  }
  if (peerClosed && state_ == kSockClosing && onClose_) {
    auto handler = onClose_;
    handler();
  }
}

void TcpSocket::FlushOutput() {
  size_t done = 0;
  while (done < out_.size()) {
    ssize_t n = send(fd_, out_.data() + done, out_.size() - done, MSG_NOSIGNAL);
    if (n > 0) {
      done += n;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    out_.erase(out_.begin(), out_.begin() + done);
    Fail();
    return;
  }
  out_.erase(out_.begin(), out_.begin() + done);
  UpdateWatch();
}

bool TcpSocket::SendData(std::span<const uint8_t> bytes) {
  if (state_ != kSockConnected && state_ != kSockClosing) return false;
  if (bytes.empty()) return true;
  bool idle = out_.empty();
  out_.insert(out_.end(), bytes.begin(), bytes.end());
  // Bytes already waiting go first; otherwise write now and keep the rest.
  if (idle) FlushOutput();
  return true;
}

std::vector<uint8_t> TcpSocket::GetData() {
  std::vector<uint8_t> out;
  out.swap(in_);
  return out;
}

void TcpSocket::Close() {
  if (fd_ >= 0 && !out_.empty() && (state_ == kSockConnected || state_ == kSockClosing)) {
    // One last non-blocking try, so a message written just before closing
    // (the leave message) is not lost when the kernel has room for it.
    send(fd_, out_.data(), out_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  }
  ReleaseFd();
  impl_->FreeAddresses();
  out_.clear();
  state_ = kSockClosed;
}

}  // namespace platform
