#include "base/World.h"

#include <time.h>

namespace tarvo {

LocalTime ToLocalTime(std::chrono::system_clock::time_point t) {
  using namespace std::chrono;
  const auto sinceEpoch = duration_cast<microseconds>(t.time_since_epoch());
  auto seconds = duration_cast<std::chrono::seconds>(sinceEpoch);
  auto micros = sinceEpoch - seconds;
  if (micros.count() < 0) {
    seconds -= std::chrono::seconds(1);
    micros += std::chrono::seconds(1);
  }
  const time_t whole = static_cast<time_t>(seconds.count());
  tm parts{};
  localtime_r(&whole, &parts);
  return LocalTime{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,           parts.tm_hour,
                   parts.tm_min,         parts.tm_sec,     static_cast<int>(micros.count())};
}

}  // namespace tarvo
