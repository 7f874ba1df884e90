#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/Result.h"

namespace tarvo::catalogue {

// Fetches one file of the catalogue tree. path is relative to the tree's
// root ("products.json", "widget/DescribeWidgets.json"); the result is the
// file's bytes, or an error whose text names the failed operation.
class Reader {
 public:
  virtual ~Reader() = default;
  virtual Result<std::string> ReadFrom(std::string_view path) const = 0;
  // The file's bytes in place when the reader holds them for the whole run
  // (a tree compiled into the program), which spares copying products.json
  // at every start; nothing otherwise, and then ReadFrom reads and reports.
  virtual std::optional<std::string_view> ReadInPlace(std::string_view) const { return std::nullopt; }
};

}  // namespace tarvo::catalogue
