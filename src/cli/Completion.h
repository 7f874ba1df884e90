#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/World.h"

namespace tarvo::cli {

// A pending shell completion request: the word under the cursor and the
// words between the command name and it.
struct Completion {
  std::string Current;
  std::vector<std::string> Args;
  std::string line;
  int64_t point = 0;

  const std::string& GetCurrent() const { return Current; }
  const std::vector<std::string>& GetArgs() const { return Args; }
};

using CompletionPtr = std::shared_ptr<Completion>;

// The request the shell left in COMP_LINE and COMP_POINT; null for a normal
// run. A line that cannot be split stops the process (status 2).
CompletionPtr ParseCompletionForShell(const Getenv& getenv);
// point is COMP_POINT's text; null when line is empty or point is not a
// base-10 64-bit integer.
CompletionPtr ParseCompletion(const std::string& line, const std::string& point);
// The words of line up to byte point, quotes and backslashes kept. A point
// past the end stops the process; a negative one counts as 0.
std::vector<std::string> parseLineForCompletion(const std::string& line, int64_t point);

}  // namespace tarvo::cli
