// One table client per user: an exclusive flock on a file in the per-user
// folder. The kernel drops the lock when the process dies, however it dies.
#pragma once

#include <memory>
#include <string>

namespace platform {

class InstanceLock {
 public:
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  struct Attempt;
  // Tries to take the lock file `<folder>/<name>.lock` without waiting.
  static Attempt TryAcquire(const std::string& folder, const std::string& name);

 private:
  explicit InstanceLock(int fd) : fd_(fd) {}
  int fd_;
};

struct InstanceLock::Attempt {
  std::unique_ptr<InstanceLock> lock;  // set when this process holds it now
  bool heldElsewhere = false;          // another instance holds it
  std::string error;                   // neither: the file could not be used
};

}  // namespace platform
