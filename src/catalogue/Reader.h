#pragma once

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
};

}  // namespace tarvo::catalogue
