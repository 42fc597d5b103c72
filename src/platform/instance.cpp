/*
 * Keeps a second process from taking the same named lock by holding a non-blocking exclusive flock
 * on "<folder>/<name>.lock". TryAcquire reports an owned lock, a lock held elsewhere, or an error
 * text. The lock lasts as long as its descriptor stays open.
 */
#include "platform/instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

InstanceLock::~InstanceLock() {
  if (fd_ >= 0) close(fd_);  // closing the last descriptor releases the flock
}

InstanceLock::Attempt InstanceLock::TryAcquire(const std::string& folder, const std::string& name) {
  Attempt a;
  std::string path = folder + "/" + name + ".lock";
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    a.error = path + ": " + std::strerror(errno);
    return a;
  }
  while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    // EWOULDBLOCK means another holder has the lock, which is not an error.
    if (errno == EWOULDBLOCK) {
      a.heldElsewhere = true;
    } else {
      a.error = path + ": " + std::strerror(errno);
    }
    close(fd);
    return a;
  }
  a.lock.reset(new InstanceLock(fd));
  return a;
}

}  // namespace platform
