#include "base/Files.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <optional>
#include <vector>

#include "base/Strings.h"

namespace tarvo {

Result<std::string> ReadAll(int fd, const std::string& path) {
  std::string out;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Error::Plain(SystemErrorText("read", path, errno));
    }
    if (n == 0) return out;
    out.append(buf, static_cast<size_t>(n));
  }
}

Result<std::string> ReadFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Error::Plain(SystemErrorText("open", path, errno));
  Result<std::string> data = ReadAll(fd, path);
  ::close(fd);
  return data;
}

Status WriteAll(int fd, std::string_view data, std::string_view path) {
  size_t off = 0;
  while (off < data.size()) {
    const ssize_t n = ::write(fd, data.data() + off, data.size() - off);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Error::Plain(SystemErrorText("write", path, n < 0 ? errno : EIO));
    off += static_cast<size_t>(n);
  }
  return Success();
}

Status MakeDirectory(const std::string& path, mode_t mode) {
  if (::mkdir(path.c_str(), mode) != 0) return Error::Plain(SystemErrorText("mkdir", path, errno));
  return Success();
}

Status MakeDirectories(const std::string& path, mode_t mode) {
  size_t pos = 0;
  while (pos != std::string::npos) {
    pos = path.find('/', pos + 1);
    const std::string prefix = path.substr(0, pos);
    if (prefix.empty() || prefix == "/") continue;
    Status made = MakeDirectory(prefix, mode);
    if (made.ok()) continue;
    struct stat st;
    if (::stat(prefix.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
    return made;
  }
  return Success();
}

namespace {

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Holds SIGINT, SIGTERM and SIGHUP back while it lives; one that arrives
// meanwhile is delivered when it ends.
class SignalBlock {
 public:
  SignalBlock() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kEndingSignals) sigaddset(&set, sig);
    ::sigprocmask(SIG_BLOCK, &set, &previous_);
  }
  ~SignalBlock() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  SignalBlock(const SignalBlock&) = delete;
  SignalBlock& operator=(const SignalBlock&) = delete;

 private:
  sigset_t previous_;
};

// The file RemoveOnSignal watches. The handler may only use what a signal
// handler can: a fixed buffer, a flag, unlink, sigaction and raise.
char gRemovePath[PATH_MAX];
volatile sig_atomic_t gRemoveArmed = 0;
struct sigaction gPrevious[std::size(kEndingSignals)];
bool gInstalled[std::size(kEndingSignals)];

extern "C" void removeThenDie(int sig) {
  const int saved = errno;
  if (gRemoveArmed) ::unlink(gRemovePath);
  struct sigaction dfl;
  std::memset(&dfl, 0, sizeof dfl);
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ::sigaction(sig, &dfl, nullptr);
  // Blocked while this handler runs: delivered, with its default action,
  // the moment the handler returns.
  ::raise(sig);
  errno = saved;
}

}  // namespace

RemoveOnSignal::RemoveOnSignal(const std::string& path) {
  if (path.size() >= sizeof gRemovePath) return;  // no such path can exist
  std::memcpy(gRemovePath, path.c_str(), path.size() + 1);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  gRemoveArmed = 1;
  for (size_t i = 0; i < std::size(kEndingSignals); ++i) {
    gInstalled[i] = false;
    struct sigaction now;
    if (::sigaction(kEndingSignals[i], nullptr, &now) != 0) continue;
    // An ignored signal stays ignored; a handler of the program's own
    // decides for itself.
    if (now.sa_handler != SIG_DFL || (now.sa_flags & SA_SIGINFO) != 0) continue;
    struct sigaction act;
    std::memset(&act, 0, sizeof act);
    act.sa_handler = removeThenDie;
    sigemptyset(&act.sa_mask);
    for (int sig : kEndingSignals) sigaddset(&act.sa_mask, sig);
    gInstalled[i] = ::sigaction(kEndingSignals[i], &act, &gPrevious[i]) == 0;
  }
}

RemoveOnSignal::~RemoveOnSignal() {
  Release();
  for (size_t i = 0; i < std::size(kEndingSignals); ++i) {
    if (gInstalled[i]) ::sigaction(kEndingSignals[i], &gPrevious[i], nullptr);
    gInstalled[i] = false;
  }
}

void RemoveOnSignal::Release() { gRemoveArmed = 0; }

namespace {

// The file a path finally names when its last element is a symbolic link.
Result<std::string> resolveLinks(std::string path) {
  for (int depth = 0; depth < 40; ++depth) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char target[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), target, sizeof target);
    if (n < 0) return Error::Plain(SystemErrorText("readlink", path, errno));
    if (static_cast<size_t>(n) >= sizeof target) return Error::Plain(SystemErrorText("readlink", path, ENAMETOOLONG));
    std::string next(target, static_cast<size_t>(n));
    if (next.empty() || next[0] != '/') {
      const size_t slash = path.rfind('/');
      next = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + next;
    }
    path = std::move(next);
  }
  return Error::Plain(SystemErrorText("open", path, ELOOP));
}

// Truncates the existing file and writes data into it. If the new text
// cannot be written whole, the old text is put back as well as it can be.
// Signals are held back meanwhile: a file cut off half way helps nobody.
Status rewriteInPlace(const std::string& file, std::string_view data) {
  SignalBlock hold;
  int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
  const bool readable = fd >= 0;
  if (!readable && errno == EACCES) fd = ::open(file.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return Error::Plain(SystemErrorText("open", file, errno));
  std::string old;
  if (readable) {
    Result<std::string> read = ReadAll(fd, file);
    if (!read.ok()) {
      ::close(fd);
      return read.error();
    }
    old = std::move(read.value());
  }
  auto fail = [&](Error error) -> Status {
    if (readable && ::ftruncate(fd, 0) == 0 && ::lseek(fd, 0, SEEK_SET) == 0) {
      (void)WriteAll(fd, old, file);
      ::fsync(fd);
    }
    ::close(fd);
    return error;
  };
  if (::ftruncate(fd, 0) != 0) return fail(Error::Plain(SystemErrorText("truncate", file, errno)));
  if (::lseek(fd, 0, SEEK_SET) != 0) return fail(Error::Plain(SystemErrorText("seek", file, errno)));
  if (Status written = WriteAll(fd, data, file); !written.ok()) return fail(written.error());
  if (::fsync(fd) != 0) return fail(Error::Plain(SystemErrorText("sync", file, errno)));
  if (::close(fd) != 0) return Error::Plain(SystemErrorText("close", file, errno));
  return Success();
}

}  // namespace

Status ReplaceFile(const std::string& path, std::string_view data, mode_t newFileMode) {
  auto target = resolveLinks(path);
  if (!target.ok()) return target.error();
  const std::string& file = target.value();

  struct stat old;
  const bool existed = ::stat(file.c_str(), &old) == 0;
  const mode_t mode = existed ? (old.st_mode & 07777) : newFileMode;

  const size_t slash = file.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : file.substr(0, slash));
  const std::string base = slash == std::string::npos ? file : file.substr(slash + 1);
  std::string tmp = (slash == std::string::npos ? std::string() : file.substr(0, slash + 1)) + "." + base + ".XXXXXX";

  int fd;
  int err = 0;
  std::optional<RemoveOnSignal> removeOnSignal;
  {
    // No signal may end the process between creating the file and
    // arranging for its removal.
    SignalBlock hold;
    fd = ::mkstemp(tmp.data());
    if (fd < 0) {
      err = errno;
    } else {
      removeOnSignal.emplace(tmp);
    }
  }
  if (fd < 0) {
    // A directory that takes no new entries can still hold a writable file.
    if (existed && (err == EACCES || err == EPERM || err == EROFS)) {
      return rewriteInPlace(file, data);
    }
    return Error::Plain(SystemErrorText("open", file, err));
  }

  auto fail = [&](const char* op, int e) -> Status {
    ::close(fd);
    ::unlink(tmp.c_str());
    return Error::Plain(SystemErrorText(op, file, e));
  };
  bool chowned = false;
  if (existed) {
    // Root saving a user's file must not hand it over to root. Where the
    // system refuses (a user cannot give a file away), the file becomes the
    // saver's, as it always has.
    struct stat made;
    if (::fstat(fd, &made) == 0 && (made.st_uid != old.st_uid || made.st_gid != old.st_gid)) {
      chowned = ::fchown(fd, made.st_uid != old.st_uid ? old.st_uid : static_cast<uid_t>(-1),
                         made.st_gid != old.st_gid ? old.st_gid : static_cast<gid_t>(-1)) == 0;
    }
  }
  // After the owner: chown clears the set-user-ID and set-group-ID bits.
  if ((mode != 0600 || chowned) && ::fchmod(fd, mode) != 0) return fail("chmod", errno);
  if (Status written = WriteAll(fd, data, file); !written.ok()) {
    ::close(fd);
    ::unlink(tmp.c_str());
    return written;
  }
  if (::fsync(fd) != 0) return fail("sync", errno);
  if (::close(fd) != 0) {
    const int e = errno;
    ::unlink(tmp.c_str());
    return Error::Plain(SystemErrorText("close", file, e));
  }
  {
    SignalBlock hold;
    if (::rename(tmp.c_str(), file.c_str()) != 0) err = errno;
    if (err != 0) ::unlink(tmp.c_str());
    removeOnSignal.reset();
  }
  if (err == EBUSY) return rewriteInPlace(file, data);  // the file is a mount point
  if (err != 0) return Error::Plain(SystemErrorText("rename", file, err));
  // Make the rename itself durable; the file is already in place if this fails.
  const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return Success();
}

namespace {

Error systemError(const char* op, const std::string& path, int errnum) {
  return Error::Plain(SystemErrorText(op, path, errnum));
}

Status closeChecked(int fd, const std::string& path) {
  if (::close(fd) != 0 && errno != EINTR) return systemError("close", path, errno);
  return Success();
}

}  // namespace

std::vector<std::string> splitLines(const std::string& data) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < data.size()) {
    const size_t nl = data.find('\n', start);
    if (nl == std::string::npos) {
      lines.push_back(data.substr(start));
      break;
    }
    size_t end = nl;
    if (end > start && data[end - 1] == '\r') --end;
    lines.push_back(data.substr(start, end - start));
    start = nl + 1;
  }
  return lines;
}

tempFileMaker systemTempFile(std::string dir, std::function<std::int64_t(std::int64_t)> random) {
  return [dir = std::move(dir), random = std::move(random)]() -> Result<tempFile> {
    const std::string prefix = (!dir.empty() && dir.back() == '/' ? dir : dir + "/") + "complete-";
    for (int attempt = 0;; ++attempt) {
      const std::string path = prefix + std::to_string(random(std::int64_t{1} << 32));
      const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (fd >= 0) return tempFile{fd, path};
      if (errno != EEXIST || attempt >= 10000) return systemError("open", path, errno);
    }
  };
}

std::string joinPath(const std::string& home, const std::string& name) {
  std::string joined = home.empty() ? name : (name.empty() ? home : home + "/" + name);
  if (joined.empty()) return joined;
  const bool rooted = joined[0] == '/';
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= joined.size()) {
    size_t slash = joined.find('/', start);
    if (slash == std::string::npos) slash = joined.size();
    const std::string part = joined.substr(start, slash - start);
    start = slash + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (!rooted) {
        parts.push_back(part);
      }
      continue;
    }
    parts.push_back(part);
  }
  std::string out = rooted ? "/" : "";
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += '/';
    out += parts[i];
  }
  if (out.empty()) out = ".";
  return out;
}

Result<bool> lineInFile(const std::string& name, const std::string& lookFor) {
  Result<std::string> data = ReadFile(name);
  if (!data.ok()) return data.error();
  for (const std::string& line : splitLines(data.value())) {
    if (line == lookFor) return true;
  }
  return false;
}

Status appendToFile(const std::string& name, const std::string& content) {
  const int fd = ::open(name.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) return systemError("open", name, errno);
  struct stat before {};
  const bool sized = ::fstat(fd, &before) == 0;
  Status written = WriteAll(fd, "\n" + content + "\n", name);
  if (!written.ok()) {
    // A full disk may take part of the block: a cut line would run at every
    // shell start-up, so the file goes back to what it was.
    if (sized) (void)::ftruncate(fd, before.st_size);
    ::close(fd);
    return written;
  }
  return closeChecked(fd, name);
}

Status copyFile(const std::string& src, const std::string& dst) {
  const int in = ::open(src.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return systemError("open", src, errno);
  // A new copy is no more readable than its source: a private rc file must
  // not leave a world-readable backup behind.
  mode_t mode = 0666;
  struct stat st {};
  if (::fstat(in, &st) == 0) mode = st.st_mode & 0666;
  const int out = ::open(dst.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (out < 0) {
    const int err = errno;
    ::close(in);
    return systemError("open", dst, err);
  }
  Result<std::string> data = ReadAll(in, src);
  ::close(in);
  if (!data.ok()) {
    ::close(out);
    return data.error();
  }
  Status written = WriteAll(out, data.value(), dst);
  if (!written.ok()) {
    ::close(out);
    return written;
  }
  return closeChecked(out, dst);
}

Result<std::string> removeContentToTempFile(const std::string& name, const std::string& content,
                                            const tempFileMaker& makeTemp) {
  const int in = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return systemError("open", name, errno);
  Result<tempFile> tmp = makeTemp();
  if (!tmp.ok()) {
    ::close(in);
    return tmp.error();
  }
  const tempFile& t = tmp.value();
  Result<std::string> data = ReadAll(in, name);
  ::close(in);
  if (!data.ok()) {
    ::close(t.fd);
    return data.error();
  }
  std::string kept;
  for (const std::string& line : splitLines(data.value())) {
    if (line != content) kept += line + "\n";
  }
  // The rc file is rebuilt from this copy, so an incomplete copy must stop
  // the removal instead of truncating the rc file.
  Status written = WriteAll(t.fd, kept, t.path);
  if (!written.ok()) {
    ::close(t.fd);
    return written.error();
  }
  Status closed = closeChecked(t.fd, t.path);
  if (!closed.ok()) return closed.error();
  return t.path;
}

Status removeFromFile(const std::string& name, const std::string& content, const tempFileMaker& makeTemp) {
  const std::string backup = name + ".bck";
  if (Status st = copyFile(name, backup); !st.ok()) return st;
  Result<std::string> tmp = removeContentToTempFile(name, content, makeTemp);
  if (!tmp.ok()) return tmp.error();
  if (Status st = copyFile(tmp.value(), name); !st.ok()) return st;
  if (::unlink(backup.c_str()) != 0) return systemError("remove", backup, errno);
  return Success();
}

}  // namespace tarvo
