#pragma once

// A fake outside world for tests: a map for the environment, a fixed clock,
// string streams, a temporary home, and local time that reads as UTC so
// that log lines are exact.

#include <stdlib.h>
#include <time.h>

#include <chrono>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "base/World.h"
#include "http/HttpTransport.h"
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

// Local time becomes UTC for the rest of the test program.
inline void UseUtcAsLocalTime() {
  ::setenv("TZ", "UTC", 1);
  ::tzset();
}

// A whole world in one object: HOME is a fresh temporary directory, the
// environment is the map env (read at each lookup, so a test may change it
// between runs), standard input reads from in, the outputs go to out and
// err, the clock stands at 2024-03-05 07:08:09 UTC and moves only when the
// code sleeps (each sleep is recorded in sleeps and returns at once), random
// numbers are half their bound (each bound recorded in randomBounds), local
// time reads as UTC, and a transport is a test failure unless newTransport
// is replaced. Not copyable: world() refers into it.
class FakeWorld {
 public:
  FakeWorld() {
    UseUtcAsLocalTime();
    env["HOME"] = home.path();
    world_.getenv = [this](const std::string& name) {
      auto found = env.find(name);
      return found == env.end() ? std::string() : found->second;
    };
    world_.userHome = [this] { return userHome; };
    world_.now = [this] { return clock; };
    world_.out = &out;
    world_.err = &err;
    world_.in = &in;
    world_.newTransport = []() -> std::unique_ptr<http::HttpTransport> {
      throw std::logic_error("this test's world has no transport");
    };
    world_.sleep = [this](std::chrono::nanoseconds wait) {
      sleeps.push_back(wait);
      clock += std::chrono::duration_cast<std::chrono::system_clock::duration>(wait);
    };
    world_.random = [this](std::int64_t bound) {
      randomBounds.push_back(bound);
      return bound / 2;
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

 private:
  World world_;
};

}  // namespace tarvo::testing
