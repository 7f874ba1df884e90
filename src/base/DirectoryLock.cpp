/*
 * Takes a flock on an open directory descriptor, retrying non-blocking tries until the caller's
 * clock passes a deadline; DirectoryLock owns the descriptor, and closing it drops the lock.
 */
#include "base/DirectoryLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

namespace tarvo {

DirectoryLock& DirectoryLock::operator=(DirectoryLock&& other) noexcept {
  if (this != &other) {
    // The lock this object already holds is released before taking over the other one.
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

// Closing the descriptor releases the lock.
DirectoryLock::~DirectoryLock() {
  if (fd_ >= 0) ::close(fd_);
}

Result<DirectoryLock> LockDirectory(const std::string& dir, const LockWait& wait) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return DirectoryLock();
  DirectoryLock lock(fd);
  std::optional<std::chrono::system_clock::time_point> deadline;
  for (;;) {
    // Non-blocking, so any wait goes through wait.sleep and wait.now.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return lock;
    if (errno == EINTR) continue;
    // Any other failure, such as a file system without flock, returns an unheld lock; the
    // destructor of lock closes fd.
    if (errno != EWOULDBLOCK) return DirectoryLock();
    const auto now = wait.now();
    // The deadline is set at the first contention, so a lock taken at the first try never reads
    // the clock.
    if (!deadline) deadline = now + wait.timeout;
    if (now >= *deadline) {
      // Whole seconds, truncated: 10000 ms gives 10.
      const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(wait.timeout).count();
      return Error::Plain("lock " + dir + ": held by another process for more than " + std::to_string(seconds) +
                          " s");
    }
    wait.sleep(wait.interval);
  }
}

}  // namespace tarvo
