#include "http/RetryingClient.h"

#include <algorithm>
#include <cstdio>
#include <ostream>

namespace tarvo::http {
namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;

constexpr nanoseconds kFirstWait = milliseconds(100);
constexpr nanoseconds kLongestWait = milliseconds(2000);

}  // namespace

std::string FormatLogTime(const LocalTime& t) {
  char text[64];
  std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d.%06d", t.year, t.month, t.day,
                t.hour, t.minute, t.second, t.microsecond);
  return text;
}

RetryingClient::RetryingClient(HttpTransport& transport, std::ostream& log, const World& world, Trace* trace)
    : transport_(transport), log_(log), world_(world), trace_(trace) {}

nanoseconds RetryingClient::waitBefore(int nextAttempt) {
  // The wait doubles per failed attempt up to kLongestWait; half of it is
  // fixed and half random, so that clients that failed together do not come
  // back together.
  nanoseconds full = std::min(kLongestWait, kFirstWait * (std::int64_t{1} << (nextAttempt - 2)));
  nanoseconds half = full / 2;
  nanoseconds jitter(world_.random(std::max<std::int64_t>(1, half.count())));
  return std::max(kFirstWait, half + jitter);
}

Result<Response> RetryingClient::Do(const Request& request) {
  if (Status prepared = transport_.Prepare(request); !prepared.ok()) return prepared.error();

  for (int attempt = 1;; ++attempt) {
    if (trace_ != nullptr) trace_->Attempt(attempt, kMaxAttempts, request);
    Result<Response> result = transport_.Send(request);
    if (result.ok()) {
      if (result->failure) {
        if (trace_ != nullptr) trace_->Failed(attempt, result->failure->text);
        return *result->failure;
      }
      return result;
    }
    if (trace_ != nullptr) trace_->Failed(attempt, result.error().text);
    log_ << FormatLogTime(ToLocalTime(world_.now())) << " ERROR " << kComponentName << " "
         << result.error().text << ", Attempt " << attempt << "\n"
         << std::flush;
    if (attempt == kMaxAttempts) return result;
    const std::chrono::nanoseconds wait = waitBefore(attempt + 1);
    if (trace_ != nullptr) trace_->Retry(attempt + 1, wait);
    world_.sleep(wait);
  }
}

}  // namespace tarvo::http
