#include "base/Files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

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

}  // namespace tarvo
