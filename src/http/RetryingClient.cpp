#include "http/RetryingClient.h"

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <ostream>
#include <random>
#include <thread>

namespace tarvo::http {
namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;

constexpr nanoseconds kFirstWait = milliseconds(100);
constexpr nanoseconds kLongestWait = milliseconds(2000);

LocalTime localNow() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm parts{};
  localtime_r(&now.tv_sec, &parts);
  return LocalTime{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour,
                   parts.tm_min,         parts.tm_sec,     static_cast<int>(now.tv_nsec / 1000)};
}

}  // namespace

RetryEnvironment SystemRetryEnvironment() {
  auto generator = std::make_shared<std::mt19937_64>(std::random_device{}());
  return RetryEnvironment{
      localNow,
      [](nanoseconds wait) { std::this_thread::sleep_for(wait); },
      [generator](std::int64_t bound) {
        return std::uniform_int_distribution<std::int64_t>(0, bound - 1)(*generator);
      },
  };
}

std::string FormatLogTime(const LocalTime& t) {
  char text[64];
  std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d.%06d", t.year, t.month, t.day,
                t.hour, t.minute, t.second, t.microsecond);
  return text;
}

RetryingClient::RetryingClient(HttpTransport& transport, std::ostream& log,
                               RetryEnvironment environment)
    : transport_(transport), log_(log), environment_(std::move(environment)) {}

nanoseconds RetryingClient::waitBefore(int nextAttempt) {
  // The wait doubles per failed attempt up to kLongestWait; half of it is
  // fixed and half random, so that clients that failed together do not come
  // back together.
  nanoseconds full = std::min(kLongestWait, kFirstWait * (std::int64_t{1} << (nextAttempt - 2)));
  nanoseconds half = full / 2;
  nanoseconds jitter(environment_.random(std::max<std::int64_t>(1, half.count())));
  return std::max(kFirstWait, half + jitter);
}

Result<Response> RetryingClient::Do(const Request& request) {
  if (Status prepared = transport_.Prepare(request); !prepared.ok()) return prepared.error();

  for (int attempt = 1;; ++attempt) {
    Result<Response> result = transport_.Send(request);
    if (result.ok()) {
      if (result->failure) return *result->failure;
      return result;
    }
    log_ << FormatLogTime(environment_.now()) << " ERROR " << kComponentName << " "
         << result.error().text << ", Attempt " << attempt << "\n"
         << std::flush;
    if (attempt == kMaxAttempts) return result;
    environment_.sleep(waitBefore(attempt + 1));
  }
}

}  // namespace tarvo::http
