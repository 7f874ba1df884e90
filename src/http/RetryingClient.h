#pragma once

#include <chrono>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>

#include "base/World.h"
#include "http/HttpTransport.h"
#include "http/Trace.h"

namespace tarvo::http {

// "2024/03/05 07:08:09.123456"
std::string FormatLogTime(const LocalTime& time);

inline constexpr int kMaxAttempts = 3;
inline constexpr int kMostAttempts = 10;
// The name that log lines give this component.
inline constexpr const char* kComponentName = "http-client";

// Why a reply is worth another attempt.
enum class ReplyRetry {
  kNo,
  // The provider refused to act for now: 429, or an error reply whose Code
  // is Throttling, Throttling.*, ServiceUnavailable or RequestLimitExceeded.
  // Nothing was done, so sending again is always safe.
  kThrottled,
  // 500, 502, 503 or 504: the provider may have acted before it failed.
  kServerError,
};

struct ReplyVerdict {
  ReplyRetry retry = ReplyRetry::kNo;
  std::string code;  // the reply's Code, when it has one
};

ReplyVerdict ClassifyReply(const Response& response);

// The Retry-After header of response as a wait from now: whole seconds, or
// an HTTP date; nothing when absent or unreadable. Never negative.
std::optional<std::chrono::nanoseconds> RetryAfter(const Response& response, std::chrono::system_clock::time_point now);

// How the attempts of one call are made.
struct RetryPolicy {
  int maxAttempts = kMaxAttempts;
  // Whether a server error may be answered by sending again: the call only
  // reads, or it carries an idempotency token.
  bool safeToRepeat = false;
  // No wait for a further attempt reaches past this moment: the attempt
  // that failed last is then the outcome.
  std::optional<std::chrono::system_clock::time_point> deadline;
};

// Makes the request of one attempt; each attempt gets a new one, so that its
// signature and time are fresh. An error ends the call at once.
using RequestMaker = std::function<Result<Request>()>;

// Sends one request in up to policy.maxAttempts attempts. An attempt fails
// when no HTTP response comes (unless the transport says no other attempt
// can change that), or when the reply is throttled, or when it is a server
// error and the call is safe to repeat. After each failed attempt one line
// goes to the log stream:
//   2024/03/05 07:08:09.123456 ERROR http-client <error text>, Attempt <n>
// Before attempt n+1 the client waits: after no response, max(100 ms, c + r)
// where c is half of min(2 s, 100 ms * 2^(n-1)) and r is random in [0, c);
// after a refused reply, a random time in [0, min(20 s, 1 s * 2^(n-1))], and
// at least the reply's Retry-After (at most 60 s of it).
class RetryingClient {
 public:
  // world gives the clock of the log lines, the sleep and the random jitter;
  // trace, when given, also hears of each attempt, failure and wait.
  RetryingClient(HttpTransport& transport, std::ostream& log, const World& world, Trace* trace = nullptr,
                 RetryPolicy policy = {});

  // The response (the last one, when every attempt was refused), or the last
  // attempt's error, or the error of a response that broke off
  // (Response::failure); a returned response has no failure. When the last
  // attempt's request may have reached the server and the call is not safe
  // to repeat, the error says that the action may have been carried out.
  Result<Response> Do(const RequestMaker& makeRequest);
  Result<Response> Do(const Request& request);

 private:
  std::chrono::nanoseconds waitAfterNoResponse(int nextAttempt);
  std::chrono::nanoseconds waitAfterRefusal(int nextAttempt, const Response& response);
  void logFailure(int attempt, const std::string& text);
  bool pastDeadline(std::chrono::nanoseconds wait) const;

  HttpTransport& transport_;
  std::ostream& log_;
  const World& world_;
  Trace* trace_;
  RetryPolicy policy_;
};

}  // namespace tarvo::http
