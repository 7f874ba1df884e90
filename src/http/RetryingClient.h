#pragma once

#include <chrono>
#include <iosfwd>
#include <string>

#include "base/World.h"
#include "http/HttpTransport.h"
#include "http/Trace.h"

namespace tarvo::http {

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
  // world gives the clock of the log lines, the sleep and the random jitter;
  // trace, when given, also hears of each attempt, failure and wait.
  RetryingClient(HttpTransport& transport, std::ostream& log, const World& world, Trace* trace = nullptr);

  // The response, or the last attempt's error, or the error of a response
  // that broke off (Response::failure); a returned response has no failure.
  Result<Response> Do(const Request& request);

 private:
  std::chrono::nanoseconds waitBefore(int nextAttempt);

  HttpTransport& transport_;
  std::ostream& log_;
  const World& world_;
  Trace* trace_;
};

}  // namespace tarvo::http
