#pragma once

#include <string>

#include "base/Result.h"

namespace tarvo {

// The rest of an open file. Errors read "read <path>: <reason>".
Result<std::string> ReadAll(int fd, const std::string& path);
// A whole file. Errors read "open <path>: <reason>" or "read <path>: <reason>".
Result<std::string> ReadFile(const std::string& path);

}  // namespace tarvo
