#pragma once

#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "base/Result.h"
#include "cli/Flag.h"

namespace tarvo::cli {

// Resolves flag names for the parser; the context is the one detector.
class flagDetector {
 public:
  virtual Result<Flag*> detectFlag(const std::string& name) = 0;
  virtual Result<Flag*> detectFlagByShorthand(char32_t ch) = 0;

 protected:
  ~flagDetector() = default;
};

// (prefix, value, ok): splits s at the first byte that is one of splitters.
std::tuple<std::string, std::string, bool> SplitStringWithPrefix(std::string_view s, std::string_view splitters);

// Reads one argument list, assigning flags as it meets them. The parser only
// views the list: the caller keeps it alive, and restarting on what is left
// (GetRemains) copies nothing, however often it happens.
class Parser {
 public:
  struct Step {
    std::string arg;
    Flag* flag = nullptr;
    bool more = false;
  };
  struct Arg {
    std::string arg;
    bool more = false;
  };

  Parser(std::span<const std::string> args, flagDetector* detector);
  // A temporary list would be gone before the first read.
  Parser(std::vector<std::string>&& args, flagDetector* detector) = delete;

  Result<Step> readNext();
  // The next non-empty plain argument, or more == false at the end.
  Result<Arg> ReadNextArg();
  // Every remaining non-empty plain argument.
  Result<std::vector<std::string>> ReadAll();
  // The unread arguments, a view into the same list.
  std::span<const std::string> GetRemains() const;

  // Classifies one argument: (flag or null, value).
  Result<std::pair<Flag*, std::string>> parseCommandArg(const std::string& s);

 private:
  size_t current_ = 0;
  std::span<const std::string> args_;
  flagDetector* detector_;
  Flag* currentFlag_ = nullptr;
};

}  // namespace tarvo::cli
