#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "base/Result.h"

namespace tarvo {

// How long and how LockDirectory waits for a lock that another process
// holds. The clock and the sleep are the caller's (its world's): a wait
// reads and sleeps through nothing else, and needs both.
struct LockWait {
  std::chrono::milliseconds timeout{10000};
  std::chrono::milliseconds interval{10};
  std::function<std::chrono::system_clock::time_point()> now;
  std::function<void(std::chrono::nanoseconds)> sleep;
};

// An exclusive advisory lock (flock) on a directory, held until destroyed.
// Locking the directory itself leaves no lock file behind and works where
// the directory takes no new entries.
class DirectoryLock {
 public:
  DirectoryLock() = default;
  explicit DirectoryLock(int fd) : fd_(fd) {}
  DirectoryLock(DirectoryLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  DirectoryLock& operator=(DirectoryLock&& other) noexcept;
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;
  ~DirectoryLock();

  // False where the file system has no such locks (see LockDirectory).
  bool held() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// Takes the lock, waiting while another process holds it (a lock taken at
// the first try reads neither the clock nor sleeps). After wait.timeout
// the error reads "lock <dir>: held by another process for more than <n> s".
// A directory that cannot be opened for it, or a file system without these
// locks (some network file systems), gives an unheld lock: the caller goes
// on as it would without locking.
Result<DirectoryLock> LockDirectory(const std::string& dir, const LockWait& wait);

}  // namespace tarvo
