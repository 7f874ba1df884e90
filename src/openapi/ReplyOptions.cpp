/*
 * Registers the hidden reply flags and turns their assigned values into a checked ReplyOptions.
 * AddReplyFlags must have filled the flag set before ReadReplyOptions reads it. Reading looks each
 * flag up by name and treats an unassigned flag as absent. Query and wait expressions are compiled
 * here, seconds are parsed against the one-billion limit, and bad flag combinations are rejected,
 * so each error names its flag before any call is made.
 */
#include "openapi/ReplyOptions.h"

#include <cstdlib>
#include <limits>
#include <memory>

#include "base/Strings.h"

namespace tarvo::openapi {
namespace {

constexpr const char* kQuery = "query";
constexpr const char* kOutput = "output";
constexpr const char* kAllPages = "all-pages";
constexpr const char* kWaitUntil = "wait-until";
constexpr const char* kWaitInterval = "wait-interval";
constexpr const char* kWaitTimeout = "wait-timeout";

// A longer wait than this is surely a typing error, and would overflow the
// clock's arithmetic long before it ended. Digits: the limit is compared on
// the text as written.
constexpr const char* kMaxSeconds = "1000000000";
constexpr double kShortestInterval = 0.1;

void addHidden(cli::FlagSet& fs, const char* name, cli::AssignedMode mode, const char* en, const char* zh) {
  fs.Add(cli::NewHiddenFlag(name, "caller", mode, i18n::T(en, zh)));
}

// Returns the flag only when the caller assigned it. A registered but unset flag and a name not in
// the set both give nullptr, which the reader treats as a flag left out.
const cli::Flag* find(const cli::FlagSet& fs, const char* name) {
  for (const auto& f : fs.Flags()) {
    if (f->Name == name) return f->IsAssigned() ? f.get() : nullptr;
  }
  return nullptr;
}

std::string value(const cli::Flag& f) { return f.GetValue().first; }

Result<jmespath::Expression> compile(const char* flag, const std::string& text) {
  auto compiled = jmespath::Compile(text);
  if (!compiled.ok()) return Error::Plain(std::string("--") + flag + ": " + compiled.error().text);
  return compiled.value();
}

// Wraps ParseSeconds so that rejected text becomes an error naming the flag and echoing what was
// typed.
Result<double> seconds(const char* flag, const std::string& text) {
  std::optional<double> s = ParseSeconds(text);
  if (!s) {
    return Error::Plain(std::string("--") + flag + ": \"" + EchoText(text) +
                        "\" is not a number of seconds greater than 0 and at most 1000000000");
  }
  return *s;
}

}  // namespace

std::optional<double> ParseSeconds(const std::string& text) {
  const std::optional<double> v = ParseDecimal(text);
  // Text that does not parse, or that DecimalWithin finds beyond kMaxSeconds, yields nothing; the
  // caller then reports the flag.
  if (!v || !DecimalWithin(text, kMaxSeconds)) return std::nullopt;
  // Above 0 as written, even where the nearest double is 0.
  return *v > 0 ? *v : std::numeric_limits<double>::denorm_min();
}

void AddReplyFlags(cli::FlagSet& fs) {
  addHidden(fs, kQuery, cli::AssignedOnce, "use `--query <expression>` to print what a JMESPath expression picks",
            "使用 `--query <expression>` 打印 JMESPath 表达式选取的内容");
  addHidden(fs, kOutput, cli::AssignedOnce, "use `--output json|text|jsonl|table` to choose the output form",
            "使用 `--output json|text|jsonl|table` 选择输出格式");
  addHidden(fs, kAllPages, cli::AssignedNone, "add `--all-pages` to fetch every page and print one reply",
            "使用 `--all-pages` 获取所有分页并合并输出");
  addHidden(fs, kWaitUntil, cli::AssignedOnce, "use `--wait-until <expression>` to repeat the call until it holds",
            "使用 `--wait-until <expression>` 重复调用直到条件成立");
  addHidden(fs, kWaitInterval, cli::AssignedOnce, "use `--wait-interval <seconds>` to set the first wait (5)",
            "使用 `--wait-interval <seconds>` 指定等待间隔（默认 5）");
  addHidden(fs, kWaitTimeout, cli::AssignedOnce, "use `--wait-timeout <seconds>` to set how long to wait (600)",
            "使用 `--wait-timeout <seconds>` 指定最长等待时间（默认 600）");
}

Result<ReplyOptions> ReadReplyOptions(const cli::FlagSet& fs) {
  ReplyOptions options;
  if (const cli::Flag* f = find(fs, kQuery)) {
    auto q = compile(kQuery, value(*f));
    if (!q.ok()) return q.error();
    options.query = std::move(q.value());
  }
  if (const cli::Flag* f = find(fs, kOutput)) {
    std::optional<output::Format> format = output::ParseFormat(value(*f));
    if (!format) {
      return Error::Plain("--output: unknown format \"" + EchoText(value(*f)) + "\" (use " + output::FormatNames() +
                          ")");
    }
    options.format = *format;
  }
  // Set when either flag is given, even --output json, so that an error reply then goes to
  // standard error instead of standard output.
  options.shaped = options.query || find(fs, kOutput) != nullptr;
  options.allPages = find(fs, kAllPages) != nullptr;

  const cli::Flag* until = find(fs, kWaitUntil);
  const cli::Flag* interval = find(fs, kWaitInterval);
  const cli::Flag* timeout = find(fs, kWaitTimeout);
  // The defaults are a 5 s interval and a 600 s timeout, with timeoutText "600" so that the
  // timeout message reads the same as when the value is typed. The until expression stays empty
  // unless --wait-until is given.
  WaitOptions wait{jmespath::Expression(nullptr), {}, 5, 600, "600"};
  if (until != nullptr) {
    auto e = compile(kWaitUntil, value(*until));
    if (!e.ok()) return e.error();
    wait.until = std::move(e.value());
    wait.untilText = value(*until);
  }
  if (interval != nullptr) {
    auto s = seconds(kWaitInterval, value(*interval));
    if (!s.ok()) return s.error();
    // Shorter waits would make hundreds of calls a second.
    if (s.value() < kShortestInterval) {
      return Error::Plain("--wait-interval: \"" + value(*interval) + "\" is shorter than 0.1 s, the shortest wait");
    }
    wait.interval = s.value();
  }
  if (timeout != nullptr) {
    auto s = seconds(kWaitTimeout, value(*timeout));
    if (!s.ok()) return s.error();
    wait.timeout = s.value();
    wait.timeoutText = value(*timeout);
  }
  // Interval and timeout are parsed before this check, so a malformed value reports its own error
  // even when --wait-until is missing.
  if (until == nullptr) {
    if (interval != nullptr) return Error::Plain("--wait-interval: only applies with --wait-until");
    if (timeout != nullptr) return Error::Plain("--wait-timeout: only applies with --wait-until");
    return options;
  }
  // CallAndPrint tests allPages before wait, so with both set it would page and never wait; the
  // pair is refused here instead.
  if (options.allPages) return Error::Plain("--wait-until: cannot be combined with --all-pages");
  // options.wait is set only on this path, so its presence alone tells the caller to repeat the
  // call.
  options.wait = std::move(wait);
  return options;
}

}  // namespace tarvo::openapi
