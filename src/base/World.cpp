/*
 * Turns a system_clock time point into calendar fields with microseconds, either in the process's
 * local time zone through localtime_r or at a fixed offset from UTC through gmtime_r. Both paths
 * go through split, which rounds down to whole seconds, and fromParts.
 */
#include "base/World.h"

#include <time.h>

#include <utility>

namespace tarvo {
namespace {

// Whole seconds since the epoch and the microseconds past them, rounded down.
std::pair<time_t, int> split(std::chrono::system_clock::time_point t) {
  using namespace std::chrono;
  const auto sinceEpoch = duration_cast<microseconds>(t.time_since_epoch());
  auto seconds = duration_cast<std::chrono::seconds>(sinceEpoch);
  auto micros = sinceEpoch - seconds;
  // duration_cast truncates toward zero, so -1.5 s gives -1 s and -500000 µs. Borrowing one second
  // gives -2 s and 500000 µs, keeping the microseconds in 0..999999.
  if (micros.count() < 0) {
    seconds -= std::chrono::seconds(1);
    micros += std::chrono::seconds(1);
  }
  return {static_cast<time_t>(seconds.count()), static_cast<int>(micros.count())};
}

LocalTime fromParts(const tm& parts, int microsecond) {
  // tm counts years from 1900 and months from 0, so tm_year 124 and tm_mon 0 become 2024 and 1.
  return LocalTime{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour,
                   parts.tm_min,         parts.tm_sec,     microsecond};
}

}  // namespace

LocalTime ToLocalTime(std::chrono::system_clock::time_point t) {
  const auto [whole, micros] = split(t);
  tm parts{};
  localtime_r(&whole, &parts);
  return fromParts(parts, micros);
}

LocalTime ToOffsetTime(std::chrono::system_clock::time_point t, std::chrono::seconds offset) {
  // The offset is added before splitting, so gmtime_r yields the wall-clock fields at that offset.
  const auto [whole, micros] = split(t + offset);
  tm parts{};
  gmtime_r(&whole, &parts);
  return fromParts(parts, micros);
}

}  // namespace tarvo
