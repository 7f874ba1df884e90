#include "base/Fatal.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace tarvo {

void FatalStop(std::string_view message) {
  std::string line(message);
  line += '\n';
  // Write directly: buffered streams may hold output that must not appear.
  size_t off = 0;
  while (off < line.size()) {
    ssize_t n = ::write(STDERR_FILENO, line.data() + off, line.size() - off);
    if (n <= 0) break;
    off += static_cast<size_t>(n);
  }
  std::_Exit(2);
}

}  // namespace tarvo
