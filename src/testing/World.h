#pragma once

// A fake outside world for tests: a map for the environment, a fixed clock,
// string streams, a temporary home, and local time that reads as UTC (or a
// set offset from it) so that log lines are exact.

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "base/World.h"
#include "testing/TempHome.h"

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

// A clock for log lines that always reads t, as UTC.
inline std::function<LocalTime()> FixedLocalTime(std::chrono::system_clock::time_point t) {
  return [t] { return ToOffsetTime(t, std::chrono::seconds(0)); };
}

// A whole world in one object: HOME is a fresh temporary directory, the
// environment is the map env (read at each lookup, so a test may change it
// between runs), standard input reads from in, the outputs go to out and
// err, the clock stands at 2024-03-05 07:08:09 UTC and moves only when the
// code sleeps (each sleep is recorded in sleeps and returns at once), random
// numbers are randomFraction of their bound, half unless set, and below it
// (each bound recorded in randomBounds), and local time reads as UTC moved
// by utcOffset. Not copyable: world() refers into it.
class FakeWorld {
 public:
  FakeWorld() {
    env["HOME"] = home.path();
    world_.getenv = [this](const std::string& name) {
      auto found = env.find(name);
      return found == env.end() ? std::string() : found->second;
    };
    world_.userHome = [this] { return userHome; };
    world_.now = [this] { return clock; };
    world_.localTime = [this](std::chrono::system_clock::time_point t) { return ToOffsetTime(t, utcOffset); };
    world_.out = &out;
    world_.err = &err;
    world_.in = &in;
    world_.sleep = [this](std::chrono::nanoseconds wait) {
      sleeps.push_back(wait);
      clock += std::chrono::duration_cast<std::chrono::system_clock::duration>(wait);
    };
    world_.random = [this](std::int64_t bound) {
      randomBounds.push_back(bound);
      const auto r = static_cast<std::int64_t>(static_cast<long double>(randomFraction) * bound);
      return std::min(r, bound - 1);
    };
  }
  FakeWorld(const FakeWorld&) = delete;
  FakeWorld& operator=(const FakeWorld&) = delete;

  World& world() { return world_; }
  const World& world() const { return world_; }

  // Sets what standard input holds and empties both outputs.
  void Reset(const std::string& input = "") {
    in.clear();
    in.str(input);
    out.str("");
    err.str("");
  }

  TempHome home;
  std::map<std::string, std::string> env;
  std::string userHome;  // what the user database answers
  std::istringstream in;
  std::ostringstream out;
  std::ostringstream err;
  std::chrono::system_clock::time_point clock = Utc(2024, 3, 5, 7, 8, 9);
  std::vector<std::chrono::nanoseconds> sleeps;
  std::vector<std::int64_t> randomBounds;
  double randomFraction = 0.5;
  std::chrono::seconds utcOffset{0};

 private:
  World world_;
};

}  // namespace tarvo::testing
