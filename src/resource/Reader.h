#pragma once

#include <chrono>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

#include "base/Result.h"
#include "base/World.h"
#include "catalogue/Reader.h"
#include "resource/Tree.h"

namespace tarvo::resource {

// The world's clock read as local time, as a log line shows it.
using Clock = std::function<LocalTime()>;

// Reads the catalogue from an embedded tree whose files sit under
// "api-meta/". A failed read is logged as one time-stamped line on the error
// stream and returned as an error with the same text, e.g.
// "open api-meta/widget/Nope.json: file does not exist".
class Reader : public catalogue::Reader {
 public:
  Reader(const Tree& tree, std::ostream& err, Clock clock);

  Result<std::string> ReadFrom(std::string_view path) const override;

 private:
  Error fail(std::string text) const;

  const Tree* tree_;
  std::ostream* err_;
  Clock clock_;
};

}  // namespace tarvo::resource
