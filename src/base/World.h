#pragma once

// Everything the program takes from outside itself, in one place. The entry
// point builds the real world once and hands it down; tests build theirs
// from the fakes in src/testing. Nothing here opens or loads anything when
// it is made.

#include <chrono>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>

namespace tarvo {

// The value of an environment variable; an unset one reads as "".
using Getenv = std::function<std::string(const std::string& name)>;

// A moment in the local time zone, as a log line shows it.
struct LocalTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, microsecond = 0;
};

// t in the time zone of the process (TZ and the system's zone files): what
// the real world's localTime does; code given a World calls that instead.
LocalTime ToLocalTime(std::chrono::system_clock::time_point t);
// t as a clock that many seconds ahead of UTC shows it; reads nothing.
LocalTime ToOffsetTime(std::chrono::system_clock::time_point t, std::chrono::seconds offset);

struct World {
  Getenv getenv;
  // The current user's home directory from the user database, "" if unknown.
  std::function<std::string()> userHome;
  // The one clock: UTC for signatures, local time for log lines.
  std::function<std::chrono::system_clock::time_point()> now;
  // A reading of now as the user's local time (log lines); UTC unless set.
  std::function<LocalTime(std::chrono::system_clock::time_point)> localTime =
      [](std::chrono::system_clock::time_point t) { return ToOffsetTime(t, std::chrono::seconds(0)); };
  std::ostream* out = nullptr;
  std::ostream* err = nullptr;
  std::istream* in = nullptr;
  std::function<void(std::chrono::nanoseconds)> sleep;
  // A uniformly random integer in [0, bound); bound is at least 1.
  std::function<std::int64_t(std::int64_t bound)> random;
  // Whether standard error is a terminal (progress lines are shown only
  // there); unset reads as no.
  std::function<bool()> errIsTerminal;
  // Sets the bytes written to standard error should a signal end the
  // process (a progress line's erasure); "" writes nothing. Unset: ignored.
  std::function<void(const std::string& text)> onInterrupt;
};

}  // namespace tarvo
