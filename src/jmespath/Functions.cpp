// The built-in functions. Each checks its arguments' types itself and
// reports "invalid type for function <name>: ..." when they do not fit.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

#include "jmespath/Eval.h"

namespace tarvo::jmespath::detail {
namespace {

// One argument of a call. It is either an evaluated value or, for an argument written with '&',
// the node index of the unevaluated expression, which functions such as map and sort_by evaluate
// themselves once per element.
struct Arg {
  bool isExpression = false;
  int node = -1;  // the expression behind '&'
  Ref value;
};

using Args = std::vector<Arg>;

// What a built-in receives: the context to build results in and evaluate expressions with, the
// function's name for error messages, and the arguments in call order.
struct Call {
  Context& context;
  std::string_view name;
  Args& args;
};

// Maps a kind to the name that type() returns and that error messages print.
const char* typeName(Kind k) {
  switch (k) {
    case Kind::kNull: return "null";
    case Kind::kBool: return "boolean";
    case Kind::kNumber: return "number";
    case Kind::kString: return "string";
    case Kind::kArray: return "array";
    case Kind::kObject: return "object";
  }
  // Reached only for a value outside the enumerators, since every case above returns.
  return "null";
}

// Throws rather than returns, so it can end a value-returning path. arg is zero-based and printed
// one-based, so index 0 reads as "argument 1".
[[noreturn]] void typeError(const Call& call, size_t arg, const std::string& expected, const std::string& got) {
  throw Failure{ErrorKind::kInvalidType, "invalid type for function " + std::string(call.name) + ": argument " +
                                             std::to_string(arg + 1) + " must be " + expected + ", got " + got};
}

// Names what an argument actually was, for the "got ..." part of a type error.
std::string describe(const Arg& a) {
  return a.isExpression ? "an expression" : typeName(Context::KindOf(a.value));
}

// The value of argument i when it is one of the given kinds.
Ref value(const Call& call, size_t i, std::initializer_list<Kind> kinds, const char* expected) {
  const Arg& a = call.args[i];
  // An empty kind list accepts any non-expression value. An '&' argument is never accepted here,
  // so it always falls through to the type error.
  if (!a.isExpression) {
    if (kinds.size() == 0) return a.value;
    const Kind k = Context::KindOf(a.value);
    if (std::find(kinds.begin(), kinds.end(), k) != kinds.end()) return a.value;
  }
  typeError(call, i, expected, describe(a));
}

// For functions that take any value: only an '&' expression is refused.
Ref any(const Call& call, size_t i) { return value(call, i, {}, "a value, not an expression"); }

// The converse check: the argument must be an '&' expression. The returned node is evaluated later
// against each element.
int expression(const Call& call, size_t i) {
  const Arg& a = call.args[i];
  if (!a.isExpression) typeError(call, i, "an expression (&...)", describe(a));
  return a.node;
}

const json::Value& jsonOf(Ref r) { return Context::AsJson(r); }
// Only for refs already checked to be strings; it returns a reference to the value's own text.
const std::string& text(Ref r) { return Context::AsJson(r).AsString(); }

// An array whose elements are all of kind k; anything else is a type error.
Ref arrayOf(const Call& call, size_t i, Kind k, const char* expected) {
  // The array check comes first, so a non-array is reported as itself. After that, every element
  // must be of kind k, and the first one that is not is named: for [1, "a"] checked against
  // numbers, the message ends "got array holding string".
  const Ref r = value(call, i, {Kind::kArray}, expected);
  const size_t n = Context::Size(r);
  for (size_t j = 0; j < n; ++j) {
    const Kind got = Context::KindOf(Context::Item(r, j));
    if (got != k) typeError(call, i, expected, std::string("array holding ") + typeName(got));
  }
  return r;
}

// An array of numbers or an array of strings; returns the kind (kNull when
// empty).
Kind numbersOrStrings(const Call& call, size_t i, Ref r) {
  const char* expected = "an array of numbers or of strings";
  const size_t n = Context::Size(r);
  // An empty array passes with kNull, so max and min can return null and sort can return an empty
  // list.
  if (n == 0) return Kind::kNull;
  // The first element fixes the kind. Every element, the first included, must be a number or a
  // string and must match it.
  const Kind first = Context::KindOf(Context::Item(r, 0));
  for (size_t j = 0; j < n; ++j) {
    const Kind got = Context::KindOf(Context::Item(r, j));
    if ((got != Kind::kNumber && got != Kind::kString) || got != first) {
      // If every element has the same kind but it is neither number nor string (all booleans,
      // say), the message reads "array holding boolean". A mix reads "array holding number and
      // string", as for [1, "a"].
      typeError(call, i, expected,
                got == first ? std::string("array holding ") + typeName(got)
                             : std::string("array holding ") + typeName(first) + " and " + typeName(got));
    }
  }
  return first;
}

int compareScalars(Ref a, Ref b) {
  // Both sides are of one kind, which callers ensure through numbersOrStrings or keysBy. Numbers
  // go through CompareNumbers, which the tests rely on to order integers beyond 2^53 exactly.
  if (Context::KindOf(a) == Kind::kNumber) return CompareNumbers(jsonOf(a), jsonOf(b));
  const int c = text(a).compare(text(b));  // UTF-8 byte order is code point order
  // Normalised to -1, 0 or 1 because extreme and extremeBy compare the result with == against 1 or
  // -1.
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// A whole number of any size: sign and decimal digits, no leading zeros
// ("0" is not negative).
struct BigInteger {
  // Kept false whenever digits is "0", so zero has one form and Text never produces "-0".
  bool negative = false;
  // The magnitude as decimal digits, most significant first, with no leading zeros except in the
  // single "0".
  std::string digits = "0";

  // Accepts only an optional '-' followed by at least one digit. Text with a point, an exponent,
  // or a lone '-' or nothing yields nullopt, which total takes to mean "not an integer".
  static std::optional<BigInteger> FromText(const std::string& text) {
    BigInteger b;
    size_t i = !text.empty() && text[0] == '-' ? 1 : 0;
    if (i == text.size()) return std::nullopt;
    for (size_t j = i; j < text.size(); ++j) {
      if (text[j] < '0' || text[j] > '9') return std::nullopt;
    }
    // Strips leading zeros but keeps the last character. So "-000" becomes digits "0" and, below,
    // is not negative, while "-007" becomes "7" and negative.
    const size_t first = std::min(text.find_first_not_of('0', i), text.size() - 1);
    b.digits = text.substr(first);
    b.negative = i == 1 && b.digits != "0";
    return b;
  }

  std::string Text() const { return (negative ? "-" : "") + digits; }

  void Add(const BigInteger& o) {
    // With equal signs the magnitudes add and the sign stays.
    if (negative == o.negative) {
      digits = addMagnitudes(digits, o.digits);
      return;
    }
    // With opposite signs the larger magnitude wins and keeps its sign: 5 + -8 subtracts 5 from 8,
    // giving 3 with o's sign, negative.
    const int c = compareMagnitudes(digits, o.digits);
    // Equal magnitudes cancel; a fresh BigInteger is "0" and non-negative, which keeps the zero
    // invariant.
    if (c == 0) {
      *this = BigInteger{};
    } else if (c > 0) {
      digits = subtractMagnitudes(digits, o.digits);
    } else {
      digits = subtractMagnitudes(o.digits, digits);
      negative = o.negative;
    }
  }

  // Divides by n when it goes exactly; false (and unchanged) otherwise.
  bool DivideExactly(size_t n) {
    // Schoolbook long division, one decimal digit at a time from the most significant. n must not
    // be 0, which fnAvg ensures by returning early on an empty array.
    std::string quotient;
    // rest stays below n after each step, so rest * 10 + 9 is below 10n. The 128-bit type holds
    // that for any size_t n, and each quotient digit rest / n is 0 to 9.
    unsigned __int128 rest = 0;
    for (char d : digits) {
      rest = rest * 10 + static_cast<unsigned>(d - '0');
      quotient += static_cast<char>('0' + static_cast<int>(rest / n));
      rest %= n;
    }
    // On a remainder the quotient is discarded and the number is left as it was.
    if (rest != 0) return false;
    // The quotient has as many digits as the dividend, so its leading zeros are trimmed, keeping
    // one: 200000000000000000002 / 2 gives "100000000000000000001".
    const size_t first = std::min(quotient.find_first_not_of('0'), quotient.size() - 1);
    digits = quotient.substr(first);
    // A zero quotient must not stay negative.
    negative = negative && digits != "0";
    return true;
  }

 private:
  static int compareMagnitudes(const std::string& a, const std::string& b) {
    // Without leading zeros, more digits means a larger number. Equal lengths compare
    // lexicographically, which matches numeric order for digit strings.
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
  }
  static std::string addMagnitudes(const std::string& a, const std::string& b) {
    std::string out;
    int carry = 0;
    // Walks from the least significant digit, appending each sum digit, and keeps going while a
    // carry remains, so "999" + "1" yields "1000". The digits are built reversed and turned around
    // at the end.
    for (size_t i = 0; i < std::max(a.size(), b.size()) || carry; ++i) {
      const int x = i < a.size() ? a[a.size() - 1 - i] - '0' : 0;
      const int y = i < b.size() ? b[b.size() - 1 - i] - '0' : 0;
      out += static_cast<char>('0' + (x + y + carry) % 10);
      carry = (x + y + carry) / 10;
    }
    std::reverse(out.begin(), out.end());
    return out;
  }
  // a - b for a > b.
  static std::string subtractMagnitudes(const std::string& a, const std::string& b) {
    std::string out;
    int borrow = 0;
    // Works digit by digit from the least significant, carrying a borrow; the caller guarantees a
    // > b, so no borrow is left at the end. The result is built reversed, so its high zeros are
    // trailing and are trimmed, keeping one, before reversing: 1000 - 1 builds "9990", then
    // becomes "999".
    for (size_t i = 0; i < a.size(); ++i) {
      // x may drop to -1 after a borrow. Adding 10 whenever x < y keeps each output digit in 0 to
      // 9.
      int x = a[a.size() - 1 - i] - '0' - borrow;
      const int y = i < b.size() ? b[b.size() - 1 - i] - '0' : 0;
      borrow = x < y ? 1 : 0;
      out += static_cast<char>('0' + x + borrow * 10 - y);
    }
    while (out.size() > 1 && out.back() == '0') out.pop_back();
    std::reverse(out.begin(), out.end());
    return out;
  }
};

Ref numberResult(const Call& call, double d) {
  // Infinity and NaN have no JSON form, so an overflowing result, such as the sum of [1e308,
  // 1e308], is an invalid-value error rather than a number.
  if (!std::isfinite(d)) {
    throw Failure{ErrorKind::kInvalidValue,
                  "invalid value for function " + std::string(call.name) + ": the result is out of the range of numbers"};
  }
  return call.context.MakeNumber(json::FormatDouble(d));
}

// The total of an array of numbers: exact while every number is an integer
// (of any size), a double otherwise. count receives the number of elements.
struct Total {
  // True until the first number whose text is not a plain integer. From then on, integer is no
  // longer updated and real holds the running total.
  bool exact = true;
  BigInteger integer;
  double real = 0;
};
// An empty array stays exact with the total "0", so sum([]) is 0.
Total total(Ref array) {
  Total t;
  const size_t n = Context::Size(array);
  for (size_t i = 0; i < n; ++i) {
    const json::Value& v = jsonOf(Context::Item(array, i));
    if (t.exact) {
      // Integers are summed from their text, so 9007199254740993 + 9007199254740992 gives
      // 18014398509481985 exactly, which doubles cannot do.
      if (std::optional<BigInteger> k = BigInteger::FromText(v.NumberText())) {
        t.integer.Add(*k);
        continue;
      }
      // On the first non-integer, the exact total so far moves into real once; that number and
      // every later one then add as doubles. For [1, 0.5], 1 is added exactly, and 0.5 then starts
      // real at 1 and adds to give 1.5.
      t.exact = false;
      t.real = std::strtod(t.integer.Text().c_str(), nullptr);
    }
    t.real += v.AsDouble();
  }
  return t;
}

Ref fnAbs(Call& c) {
  const Ref r = value(c, 0, {Kind::kNumber}, "a number");
  // Works on the text: dropping a leading '-' keeps every digit, so -9007199254740993 becomes
  // 9007199254740993 with no rounding through a double.
  const std::string& t = jsonOf(r).NumberText();
  // A number without a '-' is already its own absolute value and is returned as it is.
  if (t.empty() || t[0] != '-') return r;
  return c.context.MakeNumber(t.substr(1));
}

Ref fnAvg(Call& c) {
  const Ref r = arrayOf(c, 0, Kind::kNumber, "an array of numbers");
  const size_t n = Context::Size(r);
  // An empty array has no average and gives null, which also keeps DivideExactly away from 0.
  if (n == 0) return Context::Null();
  Total t = total(r);
  if (t.exact) {
    // The exact total as a double, taken before DivideExactly and used when the division leaves a
    // remainder: [1, 2] totals 3, 3 / 2 is not exact, so the result is 1.5.
    const double real = std::strtod(t.integer.Text().c_str(), nullptr);
    // An exact quotient keeps all its digits: [100000000000000000000, 100000000000000000002]
    // averages to 100000000000000000001.
    if (t.integer.DivideExactly(n)) return c.context.MakeNumber(t.integer.Text());
    return numberResult(c, real / static_cast<double>(n));
  }
  // With any non-integer element the mean is a plain double: [1.5, 2.5] gives 4 / 2.
  return numberResult(c, t.real / static_cast<double>(n));
}

// Shared by ceil and floor, which pass in their rounding function.
Ref rounded(Call& c, double (*round)(double)) {
  const Ref r = value(c, 0, {Kind::kNumber}, "a number");
  const json::Value& v = jsonOf(r);
  const double d = v.AsDouble();
  // Integers, and numbers too large for a double to hold a fraction, are
  // their own ceiling and floor; they keep their digits.
  if (v.AsInt64() || !std::isfinite(d) || std::fabs(d) >= 4503599627370496.0) return r;
  return numberResult(c, round(d) + 0.0);  // + 0.0: no "-0"
}

Ref fnCeil(Call& c) { return rounded(c, [](double d) { return std::ceil(d); }); }
Ref fnFloor(Call& c) { return rounded(c, [](double d) { return std::floor(d); }); }

Ref fnContains(Call& c) {
  const Ref subject = value(c, 0, {Kind::kArray, Kind::kString}, "an array or a string");
  const Ref search = any(c, 1);
  // A string subject is searched for a substring. A non-string search value there gives false, not
  // a type error.
  if (Context::KindOf(subject) == Kind::kString) {
    if (Context::KindOf(search) != Kind::kString) return Context::Boolean(false);
    return Context::Boolean(text(subject).find(text(search)) != std::string::npos);
  }
  const size_t n = Context::Size(subject);
  // An array subject is compared element by element with the context's Equal, stopping at the
  // first match.
  for (size_t i = 0; i < n; ++i) {
    if (c.context.Equal(Context::Item(subject, i), search)) return Context::Boolean(true);
  }
  return Context::Boolean(false);
}

Ref fnEndsWith(Call& c) {
  const std::string& s = text(value(c, 0, {Kind::kString}, "a string"));
  const std::string& suffix = text(value(c, 1, {Kind::kString}, "a string"));
  // The size test must come first, because s.size() - suffix.size() would wrap around for a longer
  // suffix.
  return Context::Boolean(s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0);
}

Ref fnStartsWith(Call& c) {
  const std::string& s = text(value(c, 0, {Kind::kString}, "a string"));
  const std::string& prefix = text(value(c, 1, {Kind::kString}, "a string"));
  // compare clamps the length to what s holds, so a prefix longer than s compares unequal. An
  // empty prefix always matches.
  return Context::Boolean(s.compare(0, prefix.size(), prefix) == 0);
}

Ref fnJoin(Call& c) {
  const std::string& glue = text(value(c, 0, {Kind::kString}, "a string"));
  const Ref parts = arrayOf(c, 1, Kind::kString, "an array of strings");
  std::string out;
  const size_t n = Context::Size(parts);
  for (size_t i = 0; i < n; ++i) {
    // The glue goes only between parts, so one part gives that part alone and no parts give "".
    if (i > 0) out += glue;
    out += text(Context::Item(parts, i));
    // Each step counts its text against the context's budget. This is what stops a join that
    // doubles its input at every step, as the tests check.
    c.context.Charge(glue.size() + text(Context::Item(parts, i)).size());
  }
  return c.context.MakeString(std::move(out));
}

Ref fnKeys(Call& c) {
  const Ref obj = value(c, 0, {Kind::kObject}, "an object");
  List out;
  // Keys come in the order Members yields them, each made into a string value.
  for (const auto& m : Context::Members(obj)) out.push_back(c.context.MakeString(std::string(m.first)));
  return c.context.MakeList(std::move(out));
}

Ref fnValues(Call& c) {
  const Ref obj = value(c, 0, {Kind::kObject}, "an object");
  List out;
  for (const auto& m : Context::Members(obj)) out.push_back(m.second);
  return c.context.MakeList(std::move(out));
}

Ref fnLength(Call& c) {
  const Ref r = value(c, 0, {Kind::kString, Kind::kArray, Kind::kObject}, "a string, an array or an object");
  size_t n = 0;
  switch (Context::KindOf(r)) {
    case Kind::kString:
      // Counts characters, not bytes. Every byte except a UTF-8 continuation byte (10xxxxxx)
      // starts a character, so 'ab✓', which is five bytes, has length 3.
      for (char ch : text(r)) n += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
      break;
    case Kind::kArray: n = Context::Size(r); break;
    // Only objects reach the default, given the kinds accepted above.
    default: n = Context::Members(r).size(); break;
  }
  return c.context.MakeNumber(std::to_string(n));
}

Ref fnMap(Call& c) {
  const int expr = expression(c, 0);
  const Ref array = value(c, 1, {Kind::kArray}, "an array");
  List out;
  const size_t n = Context::Size(array);
  out.reserve(n);
  // Each element is evaluated under the '&' expression, in order. Every result is kept, null
  // included, so the output has as many elements as the input.
  for (size_t i = 0; i < n; ++i) out.push_back(c.context.Eval(expr, Context::Item(array, i)));
  return c.context.MakeList(std::move(out));
}

Ref extreme(Call& c, int want) {
  const Ref r = value(c, 0, {Kind::kArray}, "an array of numbers or of strings");
  // An empty array gives null. Otherwise the array is known to hold a single kind, number or
  // string.
  if (numbersOrStrings(c, 0, r) == Kind::kNull) return Context::Null();
  Ref best = Context::Item(r, 0);
  const size_t n = Context::Size(r);
  for (size_t i = 1; i < n; ++i) {
    const Ref item = Context::Item(r, i);
    // Only a strictly better element replaces best, so among equal elements the first wins.
    if (compareScalars(item, best) == want) best = item;
  }
  return best;
}

// want is the compareScalars result that means "better": 1 for max, -1 for min.
Ref fnMax(Call& c) { return extreme(c, 1); }
Ref fnMin(Call& c) { return extreme(c, -1); }

// The key of every element under expression argument 1: all numbers or all
// strings.
List keysBy(Call& c, Ref array) {
  // Checked before the loop, so a non-expression second argument is an error even for an empty
  // array.
  const int expr = expression(c, 1);
  List keys;
  const size_t n = Context::Size(array);
  keys.reserve(n);
  Kind first = Kind::kNull;
  for (size_t i = 0; i < n; ++i) {
    const Ref key = c.context.Eval(expr, Context::Item(array, i));
    const Kind k = Context::KindOf(key);
    // The first key's kind is the one every later key must share.
    if (i == 0) first = k;
    if ((k != Kind::kNumber && k != Kind::kString) || k != first) {
      // A null key fails too. After a change of kind, the message reads, for example, "got string
      // after number".
      typeError(c, 1, "an expression giving numbers or strings (the same for every element)",
                std::string(typeName(k)) + (k != first && i > 0 ? std::string(" after ") + typeName(first) : ""));
    }
    keys.push_back(key);
  }
  return keys;
}

Ref extremeBy(Call& c, int want) {
  const Ref array = value(c, 0, {Kind::kArray}, "an array");
  const List keys = keysBy(c, array);
  // An empty array has no keys and gives null.
  if (keys.empty()) return Context::Null();
  size_t best = 0;
  for (size_t i = 1; i < keys.size(); ++i) {
    // Only a strictly better key replaces best, so ties keep the earliest element. The element is
    // returned, not its key.
    if (compareScalars(keys[i], keys[best]) == want) best = i;
  }
  return Context::Item(array, best);
}

Ref fnMaxBy(Call& c) { return extremeBy(c, 1); }
Ref fnMinBy(Call& c) { return extremeBy(c, -1); }

Ref fnMerge(Call& c) {
  Hash out;
  // Every argument must be an object, and later objects override the keys of earlier ones.
  for (size_t i = 0; i < c.args.size(); ++i) {
    for (const auto& m : Context::Members(value(c, i, {Kind::kObject}, "an object"))) {
      // A key already present is replaced in place and keeps its first position, so merging
      // {"a":1,"b":2} with {"a":3} gives a = 3 ahead of b. The lookup is linear over the keys
      // gathered so far.
      auto it = std::find_if(out.begin(), out.end(), [&](const auto& o) { return o.first == m.first; });
      if (it != out.end()) {
        it->second = m.second;
      } else {
        out.emplace_back(std::string(m.first), m.second);
      }
    }
  }
  return c.context.MakeHash(std::move(out));
}

Ref fnNotNull(Call& c) {
  // Arguments are checked one at a time up to the first non-null one, which is returned; the
  // arguments after it are not examined. If all are null, the result is null.
  for (size_t i = 0; i < c.args.size(); ++i) {
    const Ref r = any(c, i);
    if (!Context::IsNull(r)) return r;
  }
  return Context::Null();
}

Ref fnReverse(Call& c) {
  const Ref r = value(c, 0, {Kind::kString, Kind::kArray}, "a string or an array");
  if (Context::KindOf(r) == Kind::kString) {
    const std::string& s = text(r);
    std::string out;
    out.reserve(s.size());
    // Whole characters, last first.
    size_t end = s.size();
    // Walks back from the end one whole character at a time: begin steps back over continuation
    // bytes to the lead byte, and that run is appended. So 'añ✓' becomes '✓ña' without splitting
    // any character.
    while (end > 0) {
      size_t begin = end - 1;
      while (begin > 0 && (static_cast<unsigned char>(s[begin]) & 0xC0) == 0x80) --begin;
      out.append(s, begin, end - begin);
      end = begin;
    }
    return c.context.MakeString(std::move(out));
  }
  List out;
  const size_t n = Context::Size(r);
  out.reserve(n);
  // i-- > 0 counts down from n - 1 to 0 without the unsigned index going below zero.
  for (size_t i = n; i-- > 0;) out.push_back(Context::Item(r, i));
  return c.context.MakeList(std::move(out));
}

Ref fnSort(Call& c) {
  const Ref r = value(c, 0, {Kind::kArray}, "an array of numbers or of strings");
  // Called only to validate. The kind it returns is not needed, since compareScalars reads the
  // kinds itself.
  numbersOrStrings(c, 0, r);
  List out;
  const size_t n = Context::Size(r);
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) out.push_back(Context::Item(r, i));
  // Stable, so elements that compare equal keep their input order.
  std::stable_sort(out.begin(), out.end(), [](Ref a, Ref b) { return compareScalars(a, b) < 0; });
  return c.context.MakeList(std::move(out));
}

Ref fnSortBy(Call& c) {
  const Ref array = value(c, 0, {Kind::kArray}, "an array");
  const List keys = keysBy(c, array);
  // Sorts positions rather than elements, so each comparison looks up a precomputed key. The
  // expression runs once per element, not once per comparison.
  std::vector<size_t> order(keys.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Stable: elements with equal keys keep their input order.
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return compareScalars(keys[a], keys[b]) < 0; });
  List out;
  out.reserve(order.size());
  for (size_t i : order) out.push_back(Context::Item(array, i));
  return c.context.MakeList(std::move(out));
}

Ref fnSum(Call& c) {
  const Ref r = arrayOf(c, 0, Kind::kNumber, "an array of numbers");
  const Total t = total(r);
  // With only integers the result has exact digits: two 9223372036854775807s give
  // 18446744073709551614, which is beyond int64.
  if (t.exact) return c.context.MakeNumber(t.integer.Text());
  return numberResult(c, t.real);
}

Ref fnToArray(Call& c) {
  const Ref r = any(c, 0);
  if (Context::KindOf(r) == Kind::kArray) return r;
  // Any other value, null included, is wrapped in a one-element array.
  return c.context.MakeList(List{r});
}

Ref fnToString(Call& c) {
  const Ref r = any(c, 0);
  // A string is returned as it is, not quoted again.
  if (Context::KindOf(r) == Kind::kString) return r;
  // Other values are written as compact JSON with sorted keys from the materialised value. The
  // length of that text is counted against the context's budget.
  std::string s = json::WriteCompactSorted(c.context.Materialize(r));
  c.context.Charge(s.size());
  return c.context.MakeString(std::move(s));
}

// JSON's number grammar: what a reply could have held as a number.
bool isJsonNumber(std::string_view s) {
  size_t i = 0;
  // Consumes a run of digits from i and reports whether there was at least one.
  auto digits = [&] {
    const size_t start = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    return i > start;
  };
  if (i < s.size() && s[i] == '-') ++i;
  // A leading 0 stands alone: in "01" or "0x10", parsing stops after the 0 and the final check
  // fails.
  if (i < s.size() && s[i] == '0') {
    ++i;
  } else if (!digits()) {
    return false;
  }
  // A point needs digits after it, and so does an exponent after its optional sign.
  if (i < s.size() && s[i] == '.') {
    ++i;
    if (!digits()) return false;
  }
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (!digits()) return false;
  }
  // All of the text must be consumed. " 1" fails at once because ' ' is neither '-' nor a digit.
  return i == s.size();
}

Ref fnToNumber(Call& c) {
  const Ref r = any(c, 0);
  switch (Context::KindOf(r)) {
    case Kind::kNumber: return r;
    case Kind::kString:
      // The text is kept, so a large integer in a string keeps its digits.
      if (isJsonNumber(text(r))) return c.context.MakeNumber(text(r));
      return Context::Null();
    default: return Context::Null();
  }
}

Ref fnType(Call& c) { return c.context.MakeString(typeName(Context::KindOf(any(c, 0)))); }

// One table row: the name and argument-count limits from FunctionInfo, plus the function to run.
struct Builtin {
  FunctionInfo info;
  Ref (*run)(Call&);
};

// A row's position in this table is the function id: FindFunction returns it, and GetFunction and
// CallFunction index by it. A second count of -1, as for merge and not_null, stands for "at least
// the first count", with no upper limit.
constexpr Builtin kBuiltins[] = {
    {{"abs", 1, 1}, fnAbs},
    {{"avg", 1, 1}, fnAvg},
    {{"ceil", 1, 1}, fnCeil},
    {{"contains", 2, 2}, fnContains},
    {{"ends_with", 2, 2}, fnEndsWith},
    {{"floor", 1, 1}, fnFloor},
    {{"join", 2, 2}, fnJoin},
    {{"keys", 1, 1}, fnKeys},
    {{"length", 1, 1}, fnLength},
    {{"map", 2, 2}, fnMap},
    {{"max", 1, 1}, fnMax},
    {{"max_by", 2, 2}, fnMaxBy},
    {{"merge", 1, -1}, fnMerge},
    {{"min", 1, 1}, fnMin},
    {{"min_by", 2, 2}, fnMinBy},
    {{"not_null", 1, -1}, fnNotNull},
    {{"reverse", 1, 1}, fnReverse},
    {{"sort", 1, 1}, fnSort},
    {{"sort_by", 2, 2}, fnSortBy},
    {{"starts_with", 2, 2}, fnStartsWith},
    {{"sum", 1, 1}, fnSum},
    {{"to_array", 1, 1}, fnToArray},
    {{"to_number", 1, 1}, fnToNumber},
    {{"to_string", 1, 1}, fnToString},
    {{"type", 1, 1}, fnType},
    {{"values", 1, 1}, fnValues},
};

}  // namespace

int FindFunction(std::string_view name) {
  // A linear search by exact name, giving -1 when the name is not built in.
  for (size_t i = 0; i < std::size(kBuiltins); ++i) {
    if (kBuiltins[i].info.name == name) return static_cast<int>(i);
  }
  return -1;
}

// id must be one that FindFunction returned.
const FunctionInfo& GetFunction(int id) { return kBuiltins[static_cast<size_t>(id)].info; }

Ref CallFunction(Context& context, const Node& n, Ref current) {
  Args args;
  args.reserve(n.children.size());
  // Arguments are gathered in order. An '&' argument keeps the node index of the expression it
  // marks, with a null value. Every other argument is evaluated at once against the current value.
  for (int child : n.children) {
    const Node& arg = context.program().nodes[static_cast<size_t>(child)];
    if (arg.type == NodeType::kExpressionRef) {
      args.push_back(Arg{true, arg.children[0], Context::Null()});
    } else {
      args.push_back(Arg{false, -1, context.Eval(child, current)});
    }
  }
  // n.function indexes kBuiltins in the same way as the ids FindFunction returns. The number of
  // arguments is not checked here.
  Call call{context, kBuiltins[static_cast<size_t>(n.function)].info.name, args};
  return kBuiltins[static_cast<size_t>(n.function)].run(call);
}

}  // namespace tarvo::jmespath::detail
