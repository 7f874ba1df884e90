#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>

#include "http/HttpTransport.h"

namespace tarvo::http {

// A moment on the local wall clock, as a log line shows it.
struct LocalTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, microsecond = 0;
};

// What the retry loop needs from the outside world, injected so that tests
// see exact log lines and waits without sleeping.
struct RetryEnvironment {
  std::function<LocalTime()> now;
  std::function<void(std::chrono::nanoseconds)> sleep;
  // A uniformly random integer in [0, bound); bound is at least 1.
  std::function<std::int64_t(std::int64_t bound)> random;
};

// The local clock, a real sleep and a freshly seeded generator.
RetryEnvironment SystemRetryEnvironment();

// "2024/03/05 07:08:09.123456"
std::string FormatLogTime(const LocalTime& time);

inline constexpr int kMaxAttempts = 3;
// The name that log lines give this component.
inline constexpr const char* kComponentName = "http-client";

// Sends one request, attempting it up to kMaxAttempts times while no HTTP
// response comes. Any response ends the loop, whatever its status. A request
// that cannot be built fails at once. After each failed attempt one line goes
// to the log stream:
//   2024/03/05 07:08:09.123456 ERROR http-client <error text>, Attempt <n>
// and before attempt n+1 the client waits max(100 ms, c + r), where c is half
// of min(2 s, 100 ms * 2^(n-1)) and r is random in [0, c).
class RetryingClient {
 public:
  RetryingClient(HttpTransport& transport, std::ostream& log, RetryEnvironment environment);

  // The response, or the last attempt's error, or the error of a response
  // that broke off (Response::failure); a returned response has no failure.
  Result<Response> Do(const Request& request);

 private:
  std::chrono::nanoseconds waitBefore(int nextAttempt);

  HttpTransport& transport_;
  std::ostream& log_;
  RetryEnvironment environment_;
};

}  // namespace tarvo::http
