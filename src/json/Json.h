#pragma once

// JSON values as tarvo reads and writes them. Reading is lenient where users'
// files and servers' replies need it (invalid UTF-8 inside strings becomes
// U+FFFD), writing is byte-exact for the three outputs tarvo produces: the
// configuration file, re-indented replies and request bodies.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/Result.h"

namespace tarvo::json {

class Value {
 public:
  enum class Kind { kNull, kBool, kNumber, kString, kArray, kObject };
  using Member = std::pair<std::string, Value>;

  Value() = default;
  Value(const Value&) = default;
  Value(Value&&) noexcept = default;
  Value& operator=(const Value&) = default;
  Value& operator=(Value&&) noexcept = default;
  // Frees nested containers without recursion, so deep values cannot
  // exhaust the stack.
  ~Value();

  static Value Null() { return Value(); }
  static Value Bool(bool b);
  // text is the number exactly as it appeared in the input.
  static Value Number(std::string text);
  static Value String(std::string s);
  static Value Array(std::vector<Value> items = {});
  static Value Object(std::vector<Member> members = {});

  Kind kind() const { return kind_; }
  bool IsNull() const { return kind_ == Kind::kNull; }
  bool AsBool() const { return bool_; }
  const std::string& NumberText() const { return text_; }
  // The nearest double; infinity or zero beyond the double range, NaN for
  // text that is not a number.
  double AsDouble() const;
  // The value of an integer literal within the 64-bit range; nothing for a
  // fraction, an exponent or an overflow.
  std::optional<int64_t> AsInt64() const;
  const std::string& AsString() const { return text_; }
  const std::vector<Value>& Items() const { return items_; }
  std::vector<Value>& Items() { return items_; }
  // Members in input order; a key may repeat (readers let the later one win).
  const std::vector<Member>& Members() const { return members_; }
  std::vector<Member>& Members() { return members_; }
  // The last member named key, or null when there is none.
  const Value* Find(std::string_view key) const;
  // Replaces every member named key by one member at the end.
  void Set(std::string key, Value value);

 private:
  Kind kind_ = Kind::kNull;
  bool bool_ = false;
  std::string text_;
  std::vector<Value> items_;
  std::vector<Member> members_;
};

enum class Trailing { kReject, kIgnore };

// Parses text. kReject: anything but white space after the value is an
// error (a whole file); kIgnore: decoding stops after the first value (a
// reply body). Error texts name the fault as "invalid character 'x' looking
// for beginning of value", "unexpected end of JSON input", and so on.
// Nesting deeper than 10000 arrays and objects is an error ("invalid
// character '[' exceeded max depth").
Result<Value> Parse(std::string_view text, Trailing trailing = Trailing::kReject);

// Re-indented reply text: keys sorted by bytes (a repeated key printed once,
// with its last value), one tab per level, "key": value, {} and [] for empty
// containers, no HTML escaping, an invalid UTF-8 byte as U+FFFD itself.
// Numbers come out as their double shows them (FormatDouble), except that an
// integer literal keeps its digits when the double would name another
// integer, and a number beyond the double range keeps its text. No final
// line break.
std::string WriteIndentedSorted(const Value& v);

// A value whose text another writer supplies: the stream writers below call
// fill where they reach the value at (found by address), instead of writing
// it. fill writes the value's text as it would appear in place.
struct Hole {
  const Value* at = nullptr;
  std::function<void(std::ostream&)> fill;
};

// WriteIndentedSorted, written to out in pieces rather than built whole.
void WriteIndentedSorted(std::ostream& out, const Value& v, const Hole& hole = {});

// Appends v's WriteIndentedSorted text as it reads nested depth levels deep:
// each line after the first indented by depth more tabs.
void AppendIndentedSorted(std::string& out, const Value& v, size_t depth);

// Compact text with keys sorted by bytes (a repeated key written once, with
// its last value) and <, >, & escaped; numbers as in WriteIndentedSorted.
std::string WriteCompactSorted(const Value& v);

// Compact text with the escaping of WriteIndentedSorted: no blanks, keys
// sorted by bytes, <, > and & raw. One line for any value.
std::string WriteCompactReply(const Value& v);
void WriteCompactReply(std::ostream& out, const Value& v, const Hole& hole = {});
void AppendCompactReply(std::string& out, const Value& v);

// Compact text that reads back as v itself: members in their order with
// repeats kept, numbers as their text, strings escaped as in
// WriteIndentedSorted.
void AppendCompactAsRead(std::string& out, const Value& v);
void WriteCompactAsRead(std::ostream& out, const Value& v, const Hole& hole = {});

// Whether <, > and & are written as \u003c, \u003e, \u0026 or as they are.
enum class HtmlChars { kEscape, kKeep };

// Appends s as a JSON string literal, <, > and & as html says. Always: short escapes for " \ \n \r \t, \u00XX (lower-case
// hex) for other control bytes, \u2028 and \u2029, \ufffd per invalid byte.
void AppendQuoted(std::string& out, std::string_view s, HtmlChars html);

// The shortest text that reads back as the same double: plain notation for 0
// and 1e-6 <= |x| < 1e21, exponent form with sign otherwise (1e+21, 1e-7).
std::string FormatDouble(double d);

}  // namespace tarvo::json
