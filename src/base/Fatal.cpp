#include "base/Fatal.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "base/Files.h"

namespace tarvo {

void FatalStop(std::string_view message) {
  std::string line(message);
  line += '\n';
  // Write directly: buffered streams may hold output that must not appear.
  // Standard error is all there is to report a failure on.
  (void)WriteAll(STDERR_FILENO, line, "standard error");
  std::_Exit(2);
}

}  // namespace tarvo
