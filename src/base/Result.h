#pragma once

#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace tarvo {

// An error value. The framework alone decides how it is shown and which exit
// status it gives: a plain error ends with 1, one with a tip with 3, a
// suggestible one with 2 (its list may be empty), and one already reported to
// the user (kReported) ends with 1 without a second message.
struct Error {
  enum class Kind { kPlain, kTip, kSuggestible, kReported };

  Kind kind = Kind::kPlain;
  std::string text;
  std::string tip;
  std::vector<std::string> suggestions;

  static Error Plain(std::string text) { return Error{Kind::kPlain, std::move(text), {}, {}}; }
  static Error WithTip(std::string text, std::string tip) {
    return Error{Kind::kTip, std::move(text), std::move(tip), {}};
  }
  static Error Suggestible(std::string text, std::vector<std::string> suggestions) {
    return Error{Kind::kSuggestible, std::move(text), {}, std::move(suggestions)};
  }
  static Error Reported() { return Error{Kind::kReported, {}, {}, {}}; }
};

struct Ok {};

// A value or an error. Result<Ok> (alias Status) is the result of an
// operation that returns nothing on success.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::move(value)) {}  // NOLINT(google-explicit-constructor)
  Result(Error error) : v_(std::move(error)) {}  // NOLINT(google-explicit-constructor)

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }

  const Error& error() const { return std::get<1>(v_); }
  Error& error() { return std::get<1>(v_); }

 private:
  std::variant<T, Error> v_;
};

using Status = Result<Ok>;

inline Status Success() { return Ok{}; }

}  // namespace tarvo
