#pragma once

#include <string_view>

namespace tarvo {

// Stops the process at once: writes message and a line break to standard
// error and exits with status 2. Reserved for the few programming errors and
// unusable built-in data that no user input can cause, and for a completion
// line that cannot be split.
[[noreturn]] void FatalStop(std::string_view message);

}  // namespace tarvo
