/*
 * Drives one API call through repeated attempts on an HttpTransport: each attempt builds a fresh
 * request, validates it with Prepare, sends it and sorts the outcome into final, which is returned
 * at once, or retryable. Retryable outcomes are logged, traced and followed by a wait from the
 * injected World. Replies the provider refused get a wide full-jitter window raised by
 * Retry-After, and failures with no response get a short wait that is half fixed, half random. The
 * policy's attempt count and deadline decide when the last outcome stands, and ClassifyReply reads
 * the status and the JSON Code.
 */
#include "http/RetryingClient.h"

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <string_view>

#include "base/Strings.h"
#include "json/Json.h"

namespace tarvo::http {
namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;
using std::chrono::seconds;

// 100 ms is both the first full wait after no response and the floor of every such wait.
constexpr nanoseconds kFirstWait = milliseconds(100);
constexpr nanoseconds kLongestWait = milliseconds(2000);
// After a refused reply: full jitter over a window that doubles per attempt.
constexpr milliseconds kFirstWindow = milliseconds(1000);
constexpr milliseconds kLongestWindow = milliseconds(20'000);
// Upper bound on any Retry-After, whether given in seconds or as a date.
constexpr nanoseconds kLongestRetryAfter = seconds(60);

// Error codes by which the provider says it did not act for now.
struct ThrottleCode {
  std::string_view code;
  bool prefix;  // also every code that starts with it
};
constexpr ThrottleCode kThrottleCodes[] = {
    {"Throttling", false},
    {"Throttling.", true},
    {"ServiceUnavailable", false},
    {"RequestLimitExceeded", false},
};

// These server errors are retried only when the call is safe to repeat; 501 and other statuses are
// returned.
constexpr int kServerErrors[] = {500, 502, 503, 504};

bool isThrottleCode(std::string_view code) {
  return std::any_of(std::begin(kThrottleCodes), std::end(kThrottleCodes), [&](const ThrottleCode& t) {
    // The prefix entry needs text after the dot: "Throttling.User" matches, while "Throttling."
    // alone does not.
    return t.prefix ? code.starts_with(t.code) && code.size() > t.code.size() : code == t.code;
  });
}

std::string errorCode(const Response& response) {
  auto parsed = json::Parse(response.body);
  // A body that is not a JSON object, or whose Code is missing or not a string (such as 7), yields
  // an empty code, so only the status decides.
  if (!parsed.ok() || parsed->kind() != json::Value::Kind::kObject) return "";
  const json::Value* code = parsed->Find("Code");
  if (code == nullptr || code->kind() != json::Value::Kind::kString) return "";
  return code->AsString();
}

std::optional<int> number(std::string_view digits) {
  // At most nine digits keeps the value below 10^9, inside an int; any non-digit rejects the whole
  // text.
  if (digits.empty() || digits.size() > 9) return std::nullopt;
  int value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// "Sun, 06 Nov 1994 08:49:37 GMT", the form every HTTP date is sent in.
std::optional<std::chrono::system_clock::time_point> parseHttpDate(std::string_view text) {
  static constexpr std::string_view kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  // Fixed positions of the 29-character form. The weekday letters are not checked, and other forms
  // such as "Tuesday, 05-Mar-24 ..." fail on length.
  if (text.size() != 29 || text.substr(3, 2) != ", " || text[7] != ' ' || text[11] != ' ' || text[16] != ' ' ||
      text[19] != ':' || text[22] != ':' || text.substr(25) != " GMT") {
    return std::nullopt;
  }
  const auto day = number(text.substr(5, 2));
  const auto year = number(text.substr(12, 4));
  const auto hour = number(text.substr(17, 2));
  const auto minute = number(text.substr(20, 2));
  const auto second = number(text.substr(23, 2));
  const auto month = std::find(std::begin(kMonths), std::end(kMonths), text.substr(8, 3));
  // A second of 60 is let through; whether the day exists in its month is checked below.
  if (!day || !year || !hour || !minute || !second || month == std::end(kMonths) || *hour > 23 || *minute > 59 ||
      *second > 60) {
    return std::nullopt;
  }
  const std::chrono::year_month_day date{std::chrono::year{*year},
                                         std::chrono::month{static_cast<unsigned>(month - std::begin(kMonths) + 1)},
                                         std::chrono::day{static_cast<unsigned>(*day)}};
  // year_month_day::ok rejects days the month lacks, such as 31 Feb.
  if (!date.ok()) return std::nullopt;
  return std::chrono::sys_days{date} + std::chrono::hours{*hour} + std::chrono::minutes{*minute} +
         std::chrono::seconds{*second};
}

}  // namespace

std::string FormatLogTime(const LocalTime& t) {
  char text[64];
  std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d.%06d", t.year, t.month, t.day,
                t.hour, t.minute, t.second, t.microsecond);
  return text;
}

ReplyVerdict ClassifyReply(const Response& response) {
  // Replies below 400 are never retried and carry no code, even when the body names a throttling
  // Code.
  if (response.status < 400) return {};
  ReplyVerdict verdict{ReplyRetry::kNo, errorCode(response)};
  // Throttling is checked before the server-error list, so a 503 whose Code is Throttling.User
  // counts as throttled and is retried even when the call is not safe to repeat.
  if (response.status == 429 || isThrottleCode(verdict.code)) {
    verdict.retry = ReplyRetry::kThrottled;
  } else if (std::find(std::begin(kServerErrors), std::end(kServerErrors), response.status) !=
             std::end(kServerErrors)) {
    verdict.retry = ReplyRetry::kServerError;
  }
  return verdict;
}

std::optional<nanoseconds> RetryAfter(const Response& response, std::chrono::system_clock::time_point now) {
  for (const Header& header : response.headers) {
    // Names compare case-insensitively, and only the first Retry-After is read, since every branch
    // below returns.
    if (ToLower(header.name) != "retry-after") continue;
    std::string_view value = header.value;
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
    // Digits only, after spaces and tabs are trimmed; "-5" or "soon" fall through to the date
    // parse and then to nothing.
    if (!value.empty() && value.find_first_not_of("0123456789") == std::string_view::npos) {
      // Anything longer than the longest wait we honour is that wait.
      if (value.size() > 6) return kLongestRetryAfter;
      // Six digits at most reach here, so number() always succeeds; 3600 comes back as 3600 s and
      // the caller caps it at 60 s.
      return seconds(*number(value));
    }
    if (auto when = parseHttpDate(value)) {
      // A date in the past gives zero, not a negative wait.
      return std::max(nanoseconds(0), std::chrono::duration_cast<nanoseconds>(*when - now));
    }
    return std::nullopt;
  }
  return std::nullopt;
}

RetryingClient::RetryingClient(HttpTransport& transport, std::ostream& log, const World& world, Trace* trace,
                               RetryPolicy policy)
    : transport_(transport), log_(log), world_(world), trace_(trace), policy_(policy) {
  // Attempt counts outside 1..kMostAttempts are clamped, so Do always makes at least one attempt
  // and never more than ten.
  policy_.maxAttempts = std::clamp(policy_.maxAttempts, 1, kMostAttempts);
}

nanoseconds RetryingClient::waitAfterNoResponse(int nextAttempt) {
  // The wait doubles per failed attempt up to kLongestWait; half of it is
  // fixed and half random, so that clients that failed together do not come
  // back together.
  nanoseconds full = std::min(kLongestWait, kFirstWait * (std::int64_t{1} << std::min(nextAttempt - 2, 20)));
  nanoseconds half = full / 2;
  // The bound is kept at least 1. Before attempt 3 half is 100 ms and the jitter is drawn below
  // 100 ms, so the wait lies in [100 ms, 200 ms).
  nanoseconds jitter(world_.random(std::max<std::int64_t>(1, half.count())));
  // The floor matters early: before attempt 2 half is 50 ms and half plus jitter stays below 100
  // ms, so that wait is always 100 ms.
  return std::max(kFirstWait, half + jitter);
}

nanoseconds RetryingClient::waitAfterRefusal(int nextAttempt, const Response& response) {
  // A busy provider is best left alone for a random part of a window that
  // grows with each refusal: clients refused together spread out.
  const milliseconds window =
      std::min(kLongestWindow, kFirstWindow * (std::int64_t{1} << std::min(nextAttempt - 2, 20)));
  // The bound is window + 1 ms so the window's end can be drawn: before attempt 2 the draw is over
  // [0, 1000] ms, and from attempt 6 on over [0, 20000] ms.
  nanoseconds wait = milliseconds(world_.random(window.count() + 1));
  // Retry-After only raises the wait and counts for at most 60 s: a 3 s Retry-After with a 500 ms
  // draw gives 3 s.
  if (auto after = RetryAfter(response, world_.now())) wait = std::max(wait, std::min(*after, kLongestRetryAfter));
  return wait;
}

void RetryingClient::logFailure(int attempt, const std::string& text) {
  // Reads the clock once per line, and the flush puts the line on the stream before any wait that
  // follows.
  log_ << FormatLogTime(world_.localTime(world_.now())) << " ERROR " << kComponentName << " " << text << ", Attempt "
       << attempt << "\n"
       << std::flush;
}

bool RetryingClient::pastDeadline(nanoseconds wait) const {
  // With no deadline the clock is not read; otherwise a wait that would end after the deadline
  // means no further attempt.
  return policy_.deadline && world_.now() + wait > *policy_.deadline;
}

Result<Response> RetryingClient::Do(const Request& request) {
  // Wraps the fixed request in a maker that returns a copy on each attempt, so both overloads
  // share one loop.
  return Do([&request]() -> Result<Request> { return request; });
}

Result<Response> RetryingClient::Do(const RequestMaker& makeRequest) {
  for (int attempt = 1;; ++attempt) {
    Result<Request> request = makeRequest();
    // A maker error or a Prepare error ends the call before anything is sent, logged or waited
    // for.
    if (!request.ok()) return request.error();
    if (Status prepared = transport_.Prepare(*request); !prepared.ok()) return prepared.error();
    if (trace_ != nullptr) trace_->Attempt(attempt, policy_.maxAttempts, *request);
    Result<Response> result = transport_.Send(*request);
    const bool last = attempt == policy_.maxAttempts;
    nanoseconds wait{0};
    if (result.ok()) {
      // A response that broke off is returned as its error, with no log line and no retry, since a
      // reply had begun to arrive.
      if (result->failure) {
        if (trace_ != nullptr) trace_->Failed(attempt, result->failure->text);
        return *result->failure;
      }
      const ReplyVerdict verdict = ClassifyReply(*result);
      // Non-retryable statuses come back as responses, not errors, and a server error is retried
      // only when the policy says repeating is safe.
      if (verdict.retry == ReplyRetry::kNo || (verdict.retry == ReplyRetry::kServerError && !policy_.safeToRepeat)) {
        return result;
      }
      std::string text = DescribeRequest(*request) + ": HTTP status " + std::to_string(result->status);
      if (!verdict.code.empty()) text += " (" + verdict.code + ")";
      if (trace_ != nullptr) trace_->Failed(attempt, text);
      logFailure(attempt, text);
      // On the last attempt the refused reply itself is the result, after its log line.
      if (last) return result;
      wait = waitAfterRefusal(attempt + 1, *result);
      if (pastDeadline(wait)) return result;
    } else {
      // Asked straight after Send, since it describes the most recent Send's error.
      const FailureKind kind = transport_.LastFailure();
      if (trace_ != nullptr) trace_->Failed(attempt, result.error().text);
      logFailure(attempt, result.error().text);
      if (kind == FailureKind::kFinal) return result;
      // On the last attempt no wait is computed, and the short-circuit below skips pastDeadline.
      if (!last) wait = waitAfterNoResponse(attempt + 1);
      if (last || pastDeadline(wait)) {
        // The warning is added whether the attempts ran out or the deadline cut them short;
        // kNotSent and kFinal failures never get it.
        if (kind == FailureKind::kMaybeSent && !policy_.safeToRepeat) {
          result.error().text +=
              " (the request may have reached the server, so the action may have been carried out: "
              "check before running it again)";
        }
        return result;
      }
    }
    if (trace_ != nullptr) trace_->Retry(attempt + 1, wait);
    // Every wait, whichever branch chose it, goes through the world's sleep, which the tests
    // record.
    world_.sleep(wait);
  }
}

}  // namespace tarvo::http
