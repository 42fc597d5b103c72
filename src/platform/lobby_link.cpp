/*
 * Implements caption-addressed window messages over Unix datagram sockets in a per-user folder.
 * Each caption hashes to a fixed socket name in that folder. Post packs three 32-bit values into
 * one 12-byte datagram and sends it without waiting. Listen binds that name, taking over a socket
 * file that nobody listens on, and wraps the descriptor in a UnixListener. The Loop wakes the
 * listener to drain datagrams, keep only whole ones from the same uid, and pass them to the
 * handler. The listener records the bound file's inode so that, when destroyed, it unlinks the
 * path only if it still names its own socket.
 */
#include "platform/lobby_link.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/loop.h"
#include "platform/paths.h"

namespace platform {

uint64_t Fnv1a64(std::string_view bytes) {
  uint64_t h = 0xcbf29ce484222325ULL;
  // Each byte is XORed in and then multiplied; the product wraps modulo 2^64 because the type is
  // uint64_t.
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 0x100000001b3ULL;
  }
  return h;
}

std::string EndpointName(std::string_view caption) {
  char hex[17];
  // The zero padding keeps the name at 16 hex digits, e.g. a hash of 0x1f gives
  // "000000000000001f"; the 17th byte holds snprintf's terminator.
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(Fnv1a64(caption)));
  return std::string("win-") + hex;
}

namespace {

// Three 32-bit fields: message number, wParam, lParam.
constexpr size_t kDatagram = 12;

void PutLe32(uint8_t* p, uint32_t v) {
  // Least significant byte first, so 0xF120 is written as the bytes 20 F1 00 00.
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t GetLe32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

bool MakeAddress(const std::string& path, sockaddr_un& addr, socklen_t& len) {
  addr = {};
  addr.sun_family = AF_UNIX;
  // The path and its terminator must fit in sun_path; a longer path is refused rather than cut
  // short.
  if (path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  // The address length counts the terminating NUL copied above.
  len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + 1);
  return true;
}

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // After release the destructor closes nothing; Listen uses it to pass a bound descriptor to the
  // listener.
  int release() { return std::exchange(fd_, -1); }

 private:
  int fd_;
};

// A datagram to `path` would be accepted: some socket is bound there and
// listening. connect() on a datagram socket asks exactly that and sends
// nothing.
bool Accepting(const std::string& path) {
  sockaddr_un addr;
  socklen_t len;
  if (!MakeAddress(path, addr, len)) return false;
  Fd fd(socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
  if (fd.get() < 0) return false;
  // Any failure, including a missing file or socket creation failing, reads as "not accepting".
  return connect(fd.get(), reinterpret_cast<sockaddr*>(&addr), len) == 0;
}

class UnixListener final : public LobbyListener {
 public:
  UnixListener(Loop& loop, int fd, std::string path, ino_t inode, LobbyLink::Handler handler)
      : loop_(loop), fd_(fd), path_(std::move(path)), inode_(inode), handler_(std::move(handler)) {
    // The callback captures this, so the destructor unwatches before the object goes away.
    watch_ = loop_.Watch(fd_, WatchEvents::Read, [this](WatchEvents) { Receive(); });
  }
  ~UnixListener() override {
    *alive_ = false;
    loop_.Unwatch(watch_);
    close(fd_);
    // Remove the endpoint only while it is still ours (not taken over).
    struct stat st {};
    // If another process unlinked our file and bound the path again, the inode differs and its
    // endpoint is left alone.
    if (lstat(path_.c_str(), &st) == 0 && st.st_ino == inode_) unlink(path_.c_str());
  }

 private:
  void Receive() {
    auto alive = alive_;
    const uid_t me = getuid();
    for (;;) {
      // One spare byte makes an over-long datagram show up as 13 bytes instead of passing as 12.
      uint8_t buf[kDatagram + 1];
      alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
      iovec iov{buf, sizeof buf};
      msghdr msg{};
      msg.msg_iov = &iov;
      msg.msg_iovlen = 1;
      msg.msg_control = control;
      msg.msg_controllen = sizeof control;
      // Reading never blocks; the loop drains the queue and returns on EAGAIN or any other error
      // except EINTR.
      ssize_t n = recvmsg(fd_, &msg, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
      if (n < 0) {
        if (errno == EINTR) continue;
        return;
      }
      bool fromUser = false;
      for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS) {
          ucred cred;
          std::memcpy(&cred, CMSG_DATA(c), sizeof cred);
          // A datagram without credentials leaves fromUser false and is dropped.
          fromUser = cred.uid == me;
        }
      }
      // Only whole messages from this user's own programs count.
      if (!fromUser || n != static_cast<ssize_t>(kDatagram) || (msg.msg_flags & MSG_TRUNC)) continue;
      WindowMessage m{GetLe32(buf), GetLe32(buf + 4), GetLe32(buf + 8)};
      // A copy, because the handler may destroy this listener and with it handler_.
      auto handler = handler_;
      if (handler) handler(m);
      if (!*alive) return;  // the handler closed the window
    }
  }

  Loop& loop_;
  int fd_;
  int watch_ = -1;
  std::string path_;
  ino_t inode_;
  LobbyLink::Handler handler_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class UnixLobbyLink final : public LobbyLink {
 public:
  UnixLobbyLink(Loop& loop, std::string folder) : loop_(loop), folder_(std::move(folder)) {}

  bool WindowExists(const std::string& caption) override { return Accepting(PathFor(caption)); }

  bool Post(const std::string& caption, uint32_t msg, uint32_t wParam, uint32_t lParam) override {
    sockaddr_un addr;
    socklen_t len;
    if (!MakeAddress(PathFor(caption), addr, len)) return false;
    Fd fd(socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (fd.get() < 0) return false;
    uint8_t buf[kDatagram];
    PutLe32(buf, msg);
    PutLe32(buf + 4, wParam);
    PutLe32(buf + 8, lParam);
    // Never wait on a window that does not read its messages.
    return sendto(fd.get(), buf, sizeof buf, MSG_DONTWAIT | MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&addr),
                  len) == static_cast<ssize_t>(sizeof buf);
  }

  bool Send(const std::string& caption, uint32_t msg, uint32_t wParam, uint32_t lParam) override {
    // Datagrams carry no reply, so Send behaves exactly like Post.
    return Post(caption, msg, wParam, lParam);
  }

  std::unique_ptr<LobbyListener> Listen(const std::string& caption, Handler handler) override {
    std::string path = PathFor(caption);
    sockaddr_un addr;
    socklen_t len;
    if (!MakeAddress(path, addr, len)) return nullptr;
    // Non-blocking so that Receive can drain until the queue is empty.
    Fd fd(socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (fd.get() < 0) return nullptr;
    int one = 1;
    // The kernel attaches each sender's credentials, so other users' messages can be told apart.
    if (setsockopt(fd.get(), SOL_SOCKET, SO_PASSCRED, &one, sizeof one) != 0) return nullptr;
    if (bind(fd.get(), reinterpret_cast<sockaddr*>(&addr), len) != 0) {
      // Only an address already in use is worth a second look; any other bind failure gives up.
      if (errno != EADDRINUSE) return nullptr;
      // A live window already has this caption; a socket file nobody
      // listens on is left over from a program that died, and is taken over.
      if (Accepting(path)) return nullptr;
      struct stat st {};
      // lstat does not follow links, so only a real socket file is removed; a regular file or
      // symlink there makes Listen fail.
      if (lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) return nullptr;
      unlink(path.c_str());
      if (bind(fd.get(), reinterpret_cast<sockaddr*>(&addr), len) != 0) return nullptr;
    }
    struct stat st {};
    // The inode is read after binding so the listener can later recognise its own file.
    if (lstat(path.c_str(), &st) != 0) return nullptr;
    return std::make_unique<UnixListener>(loop_, fd.release(), path, st.st_ino, std::move(handler));
  }

 private:
  std::string PathFor(const std::string& caption) const { return folder_ + "/" + EndpointName(caption); }

  Loop& loop_;
  std::string folder_;
};

}  // namespace

std::unique_ptr<LobbyLink> OpenUnixLobbyLink(Loop& loop, const std::string& folder, std::string* error) {
  // The folder must exist and pass its ownership and mode checks before any socket is made in it.
  if (!EnsurePrivateFolder(folder, error)) return nullptr;
  return std::make_unique<UnixLobbyLink>(loop, folder);
}

}  // namespace platform
