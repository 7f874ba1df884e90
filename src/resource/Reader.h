#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

#include "base/Result.h"
#include "catalogue/Reader.h"
#include "resource/Tree.h"

namespace tarvo::resource {

// A wall-clock reading in the local time zone, as the log line shows it.
struct LocalTime {
  int year = 0;
  int month = 0;  // 1 to 12
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

using Clock = std::function<LocalTime()>;

// The current local time from the system clock.
LocalTime SystemLocalTime();

// Reads the catalogue from an embedded tree whose files sit under
// "api-meta/". A failed read is logged as one time-stamped line on the error
// stream and returned as an error with the same text, e.g.
// "open api-meta/widget/Nope.json: file does not exist".
class Reader : public catalogue::Reader {
 public:
  // The catalogue built into the program, logging to std::cerr.
  Reader();
  Reader(const Tree& tree, std::ostream& err, Clock clock);

  Result<std::string> ReadFrom(std::string_view path) const override;

 private:
  Error fail(std::string text) const;

  const Tree* tree_;
  std::ostream* err_;
  Clock clock_;
};

}  // namespace tarvo::resource
