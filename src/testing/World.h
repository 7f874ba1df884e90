#pragma once

// Pieces of a fake outside world for tests: a map for the environment, a
// fixed clock, and local time that reads as UTC so that log lines are exact.

#include <stdlib.h>
#include <time.h>

#include <chrono>
#include <map>
#include <string>
#include <utility>

#include "base/World.h"

namespace tarvo::testing {

inline Getenv MapEnvironment(std::map<std::string, std::string> variables) {
  return [variables = std::move(variables)](const std::string& name) {
    auto found = variables.find(name);
    return found == variables.end() ? std::string() : found->second;
  };
}

// A UTC moment, to the microsecond.
inline std::chrono::system_clock::time_point Utc(int year, int month, int day, int hour, int minute, int second,
                                                 int microsecond = 0) {
  using namespace std::chrono;
  return sys_days{std::chrono::year{year} / month / day} + hours{hour} + minutes{minute} + seconds{second} +
         microseconds{microsecond};
}

// Local time becomes UTC for the rest of the test program.
inline void UseUtcAsLocalTime() {
  ::setenv("TZ", "UTC", 1);
  ::tzset();
}

}  // namespace tarvo::testing
