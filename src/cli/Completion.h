#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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

// Reads COMP_LINE and COMP_POINT through getenv; null for a normal run.
using EnvGetter = std::optional<std::string> (*)(const char* name);
CompletionPtr ParseCompletionForShell(EnvGetter getenv);
CompletionPtr ParseCompletion(const std::string& line, const std::string& point);
std::vector<std::string> parseLineForCompletion(const std::string& line, int64_t point);

}  // namespace tarvo::cli
