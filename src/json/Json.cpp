#include "json/Json.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "json/Internal.h"

namespace tarvo::json {
namespace {

// from_chars reports a number outside the double range without a value;
// reading it anyway gives infinity for a huge magnitude and zero for a tiny
// one, as a float parse that rounds would.
double outOfRange(std::string_view text) {
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) text.remove_prefix(1);
  const size_t e = text.find_first_of("eE");
  const std::string_view mantissa = text.substr(0, e);
  const size_t dot = mantissa.find('.');
  const std::string_view intPart = mantissa.substr(0, dot);
  const std::string_view fraction =
      dot == std::string_view::npos ? std::string_view() : mantissa.substr(dot + 1);
  // order: the power of ten just above the first non-zero digit.
  long order = 0;
  bool zero = true;
  if (size_t k = intPart.find_first_not_of('0'); k != std::string_view::npos) {
    order = static_cast<long>(intPart.size() - k), zero = false;
  } else if (size_t f = fraction.find_first_not_of('0'); f != std::string_view::npos) {
    order = -static_cast<long>(f), zero = false;
  }
  long exponent = 0;
  if (e != std::string_view::npos) {
    std::string_view digits = text.substr(e + 1);
    bool expNegative = false;
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
      expNegative = digits[0] == '-';
      digits.remove_prefix(1);
    }
    for (char c : digits) {
      if (exponent < 1000000) exponent = exponent * 10 + (c - '0');
    }
    if (expNegative) exponent = -exponent;
  }
  const double magnitude =
      !zero && order + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  return negative ? -magnitude : magnitude;
}

double parseDouble(std::string_view text) {
  double d = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, d, std::chars_format::general);
  if (ec == std::errc::result_out_of_range) return outOfRange(text);
  if (ec != std::errc() || ptr != end) return std::numeric_limits<double>::quiet_NaN();
  return d;
}

bool isIntegerLiteral(std::string_view text) {
  return text.find_first_of(".eE") == std::string_view::npos;
}

// An integer in JSON's own spelling (no plus sign, no leading zero) of at
// most 15 digits.
bool isShortJsonInteger(std::string_view text) {
  if (!text.empty() && text[0] == '-') text.remove_prefix(1);
  if (text.empty() || text.size() > 15 || (text[0] == '0' && text.size() > 1)) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// The shortest digits that read back as |d| (d finite, not zero), without
// a decimal point, and the power of ten of the first digit.
void shortestDigits(double d, std::string& digits, int& exponent) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(d), std::chars_format::scientific);
  std::string_view sci(buf, res.ptr - buf);  // "1.8446744073709552e+19"
  const size_t e = sci.find('e');
  digits.clear();
  for (char c : sci.substr(0, e)) {
    if (c != '.') digits += c;
  }
  exponent = 0;
  std::from_chars(sci.data() + e + (sci[e + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exponent);
}

}  // namespace

Value::~Value() {
  if (items_.empty() && members_.empty()) return;
  std::vector<Value> pending;
  auto detachChildren = [&pending](Value& v) {
    for (Value& item : v.items_) {
      if (!item.items_.empty() || !item.members_.empty()) pending.push_back(std::move(item));
    }
    for (Member& m : v.members_) {
      if (!m.second.items_.empty() || !m.second.members_.empty()) {
        pending.push_back(std::move(m.second));
      }
    }
    v.items_.clear();
    v.members_.clear();
  };
  detachChildren(*this);
  while (!pending.empty()) {
    Value v = std::move(pending.back());
    pending.pop_back();
    detachChildren(v);
  }
}

Value Value::Bool(bool b) {
  Value v;
  v.kind_ = Kind::kBool;
  v.bool_ = b;
  return v;
}

Value Value::Number(std::string text) {
  Value v;
  v.kind_ = Kind::kNumber;
  v.text_ = std::move(text);
  return v;
}

Value Value::String(std::string s) {
  Value v;
  v.kind_ = Kind::kString;
  v.text_ = std::move(s);
  return v;
}

Value Value::Array(std::vector<Value> items) {
  Value v;
  v.kind_ = Kind::kArray;
  v.items_ = std::move(items);
  return v;
}

Value Value::Object(std::vector<Member> members) {
  Value v;
  v.kind_ = Kind::kObject;
  v.members_ = std::move(members);
  return v;
}

double Value::AsDouble() const { return parseDouble(text_); }

std::optional<int64_t> Value::AsInt64() const {
  int64_t n = 0;
  const char* end = text_.data() + text_.size();
  auto [ptr, ec] = std::from_chars(text_.data(), end, n);
  if (ec != std::errc() || ptr != end || text_.empty()) return std::nullopt;
  return n;
}

const Value* Value::Find(std::string_view key) const {
  for (auto it = members_.rbegin(); it != members_.rend(); ++it) {
    if (it->first == key) return &it->second;
  }
  return nullptr;
}

void Value::Set(std::string key, Value value) {
  std::erase_if(members_, [&](const Member& m) { return m.first == key; });
  members_.emplace_back(std::move(key), std::move(value));
}

std::string FormatDouble(double d) {
  if (d == 0) return std::signbit(d) ? "-0" : "0";
  std::string digits;
  int exponent;
  shortestDigits(d, digits, exponent);
  std::string out = std::signbit(d) ? "-" : "";
  const double magnitude = std::fabs(d);
  if (magnitude >= 1e-6 && magnitude < 1e21) {
    // Plain notation from the shortest digits: to_chars in fixed form would
    // spell out every digit of the exact binary value instead.
    if (exponent < 0) {
      out += "0.";
      out.append(-exponent - 1, '0');
      out += digits;
    } else if (static_cast<size_t>(exponent) + 1 >= digits.size()) {
      out += digits;
      out.append(exponent + 1 - digits.size(), '0');
    } else {
      out.append(digits, 0, exponent + 1);
      out += '.';
      out.append(digits, exponent + 1);
    }
    return out;
  }
  out += digits[0];
  if (digits.size() > 1) {
    out += '.';
    out.append(digits, 1);
  }
  out += exponent < 0 ? "e-" : "e+";
  out += std::to_string(exponent < 0 ? -exponent : exponent);
  return out;
}

void appendNumber(std::string& out, std::string_view text) {
  // An integer of up to 15 digits reads back as itself through a double,
  // and prints as its own digits; most numbers in replies are such.
  if (isShortJsonInteger(text)) {
    out += text;
    return;
  }
  const double d = parseDouble(text);
  // A number beyond the double range (or text that is no number) has no
  // double to show; its own text is the only faithful form.
  if (!std::isfinite(d)) {
    out += text;
    return;
  }
  constexpr double kExactIntegers = 9007199254740992.0;  // 2^53
  if (std::fabs(d) >= kExactIntegers && isIntegerLiteral(text)) {
    std::string_view digits(text);
    if (!digits.empty() && digits[0] == '-') digits.remove_prefix(1);
    // An ID beyond 2^53 printed through a double would name an integer the
    // other side never sent.
    std::string shortest;
    int exponent;
    shortestDigits(d, shortest, exponent);
    shortest.append(exponent + 1 - shortest.size(), '0');  // |d| >= 2^53 is integral
    if (shortest != digits) {
      out += text;
      return;
    }
  }
  out += FormatDouble(d);
}

}  // namespace tarvo::json
