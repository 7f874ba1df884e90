/*
 * Evaluates a compiled query program over either a parsed json::Value or a json::Document that is
 * read from its text only as needed. Values are handled as Refs, which point into the data, the
 * program's literals or arena storage owned by a Context. Each Context installs itself as its
 * thread's current context, and the static accessors reach the document through that context.
 * Every allocation or copy is charged against a budget that grows with the input's size. The
 * public Compile, Search and SearchText entry points turn failures and out-of-memory into Error
 * results.
 */
#include "jmespath/Eval.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <optional>
#include <unordered_set>

#include "jmespath/Jmespath.h"

namespace tarvo::jmespath {
namespace detail {
namespace {

// Budget units are roughly bytes: a copied value costs about what it
// occupies. A query may use this much whatever its input ...
constexpr size_t kBaseBudget = size_t{64} << 20;
// ... and this many times the input's own weight on top.
constexpr size_t kInputFactor = 4;
// Each value node costs its own size, plus the bytes of its string if it has one.
constexpr size_t kValueCost = sizeof(json::Value);

// One shared null; every Null() ref points here, so KindOf reports kNull without any allocation.
const json::Value& nullValue() {
  static const json::Value v;
  return v;
}
const json::Value& boolValue(bool b) {
  static const json::Value t = json::Value::Bool(true);
  static const json::Value f = json::Value::Bool(false);
  return b ? t : f;
}

// True only for an optional '-' followed by at least one digit: "", "-", "1.0" and "1e3" are all
// false.
bool isIntegerText(std::string_view s) {
  size_t i = !s.empty() && s[0] == '-' ? 1 : 0;
  if (i == s.size()) return false;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
  }
  return true;
}

// A number's exact value from its JSON text: 0.<digits> times ten to the
// exponent, digits without leading or trailing zeros (none for zero), so
// that 120.50 and 1.205e2 read alike.
struct Decimal {
  bool negative = false;
  std::string digits;
  int64_t exponent = 0;
};

// Example "120.50": all becomes "12050", point is 3 and first is 0, so digits are "1205" and the
// exponent is 3. For "1.205e2" point is 1 and power is 2, which also gives an exponent of 3.
Decimal decimalOf(std::string_view text) {
  Decimal d;
  size_t i = 0;
  if (i < text.size() && text[i] == '-') {
    d.negative = true;
    ++i;
  }
  // all holds the digits with the point removed; point is the count of digits that come before the
  // point.
  std::string all;
  int64_t point = -1;
  for (; i < text.size() && ((text[i] >= '0' && text[i] <= '9') || text[i] == '.'); ++i) {
    if (text[i] == '.') {
      point = static_cast<int64_t>(all.size());
    } else {
      all += text[i];
    }
  }
  // Without a point, every digit is in front of it.
  if (point < 0) point = static_cast<int64_t>(all.size());
  int64_t power = 0;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    const bool negativePower = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    // Beyond this no text of a number could tell two powers apart.
    constexpr int64_t kPowerLimit = int64_t{1} << 50;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      // Clamping keeps power*10 from overflowing int64 for very long exponents.
      power = std::min(power * 10 + (text[i] - '0'), kPowerLimit);
    }
    if (negativePower) power = -power;
  }
  const size_t first = all.find_first_not_of('0');
  // An all-zero mantissa returns empty digits and exponent 0; callers treat empty digits as zero
  // whatever the sign.
  if (first == std::string::npos) return d;
  const size_t last = all.find_last_not_of('0');
  d.digits = all.substr(first, last - first + 1);
  // Example "0.05": all is "005", point is 1 and first is 2, so digits are "5" and the exponent is
  // 1-2+0 = -1, which reads as 0.5e-1.
  d.exponent = point - static_cast<int64_t>(first) + power;
  return d;
}

}  // namespace

int CompareNumbers(const json::Value& a, const json::Value& b) {
  return CompareNumbers(a.NumberText(), b.NumberText());
}

// Integer pairs take an exact digit-string path; anything with a point or exponent goes through
// Decimal.
int CompareNumbers(std::string_view at, std::string_view bt) {
  if (isIntegerText(at) && isIntegerText(bt)) {
    std::string_view x(at), y(bt);
    const bool xNeg = x[0] == '-', yNeg = y[0] == '-';
    // Sign and leading zeros are stripped, so "-0", "00" and "0" all count as zero and compare
    // equal.
    if (xNeg) x.remove_prefix(1);
    if (yNeg) y.remove_prefix(1);
    while (x.size() > 1 && x[0] == '0') x.remove_prefix(1);
    while (y.size() > 1 && y[0] == '0') y.remove_prefix(1);
    const bool xZero = x == "0", yZero = y == "0";
    const int xSign = xZero ? 0 : xNeg ? -1 : 1;
    const int ySign = yZero ? 0 : yNeg ? -1 : 1;
    if (xSign != ySign) return xSign < ySign ? -1 : 1;
    if (xSign == 0) return 0;
    // Once leading zeros are gone, a longer digit string is larger, and equal lengths compare
    // lexicographically: "99" against "100" gives -1 on length alone.
    int magnitude = x.size() != y.size() ? (x.size() < y.size() ? -1 : 1) : x.compare(y);
    magnitude = magnitude < 0 ? -1 : magnitude > 0 ? 1 : 0;
    return xSign > 0 ? magnitude : -magnitude;
  }
  const Decimal x = decimalOf(at), y = decimalOf(bt);
  const int xSign = x.digits.empty() ? 0 : x.negative ? -1 : 1;
  const int ySign = y.digits.empty() ? 0 : y.negative ? -1 : 1;
  if (xSign != ySign) return xSign < ySign ? -1 : 1;
  if (xSign == 0) return 0;
  // Mantissas are normalized to 0.d..., so a larger exponent means a larger magnitude. With equal
  // exponents, a plain string compare works because there are no trailing zeros: "12" < "125", as
  // 0.12 < 0.125.
  int magnitude = x.exponent != y.exponent ? (x.exponent < y.exponent ? -1 : 1) : x.digits.compare(y.digits);
  magnitude = magnitude < 0 ? -1 : magnitude > 0 ? 1 : 0;
  return xSign > 0 ? magnitude : -magnitude;
}

namespace {
// The innermost live Context on this thread. The static accessors read document_, elements_ and
// the arenas through it, so they need a live Context whenever they meet a kText ref.
thread_local Context* activeContext = nullptr;

bool boolOf(Ref r) {
  // A document boolean is "true" or "false" in the text, so its first byte decides.
  if (r.tag == Ref::Tag::kText) return *static_cast<const char*>(r.p) == 't';
  return Context::AsJson(r).AsBool();
}

// Arrays up to this long are walked in their text on each access.
constexpr size_t kShortArray = 8;
}  // namespace

// Contexts stack per thread: outer_ remembers the previous one, and the destructor restores it.
// Nested contexts must therefore end in reverse order of creation.
Context::Context(const Program& program, const json::Value& data)
    : program_(program), data_(&data), outer_(activeContext), budget_(kBaseBudget) {
  activeContext = this;
}

Context::Context(const Program& program, const json::Document& data)
    : program_(program), document_(&data), outer_(activeContext), budget_(kBaseBudget) {
  activeContext = this;
}

Context::~Context() { activeContext = outer_; }

// A plain value's root is marked inData, so refs derived from it can be moved out by an owning
// search.
Ref Context::Root() const { return document_ ? text(document_->Root()) : Ref{Ref::Tag::kJson, true, 0, data_}; }

// A text ref's node is its byte offset from the start of the document text, plus its stored entry.
json::Document::Node Context::nodeOf(Ref r) {
  const char* at = static_cast<const char*>(r.p);
  return {static_cast<uint32_t>(at - activeContext->document_->text().data()), r.entry};
}

Ref Context::text(json::Document::Node n) {
  return Ref{Ref::Tag::kText, true, n.entry, activeContext->document_->text().data() + n.at};
}

// Counting stops after kShortArray+1 elements, so short arrays cost little to check and return
// nullptr; callers then walk them directly. Longer arrays are listed once, cached by the array's
// offset and charged.
const std::vector<json::Document::Node>* Context::elements(Ref r) {
  const json::Document& d = *activeContext->document_;
  const json::Document::Node array = nodeOf(r);
  if (auto it = activeContext->elements_.find(array.at); it != activeContext->elements_.end()) return &it->second;
  size_t count = 0;
  for (auto e = d.First(array); e && count <= kShortArray; e = d.Next(*e, false)) ++count;
  if (count <= kShortArray) return nullptr;
  std::vector<json::Document::Node> all;
  for (auto e = d.First(array); e; e = d.Next(*e, false)) all.push_back(*e);
  activeContext->Charge(all.size() * sizeof(json::Document::Node));
  return &activeContext->elements_.emplace(array.at, std::move(all)).first->second;
}

// A text ref is converted again on every call, and each result goes into values_. A deque keeps
// earlier returned references valid as it grows.
const json::Value& Context::AsJson(Ref r) {
  if (r.tag != Ref::Tag::kText) return *static_cast<const json::Value*>(r.p);
  json::Value v = activeContext->document_->ToValue(nodeOf(r));
  activeContext->Charge(kValueCost + v.AsString().size());
  return activeContext->values_.emplace_back(std::move(v));
}

std::string_view Context::NumberText(Ref r) {
  if (r.tag == Ref::Tag::kText) return activeContext->document_->Token(nodeOf(r));
  return AsJson(r).NumberText();
}

std::string_view Context::StringOf(Ref r) {
  if (r.tag != Ref::Tag::kText) return AsJson(r).AsString();
  std::string scratch;
  const std::string_view s = activeContext->document_->String(nodeOf(r), scratch);
  // When String leaves scratch empty, the view it returned is used as is. Otherwise the decoded
  // text is moved into strings_, so the view lives as long as the context.
  if (scratch.empty()) return s;
  activeContext->Charge(scratch.size());
  return activeContext->strings_.emplace_back(std::move(scratch));
}

// Pushing onto a deque leaves earlier lists in place, so refs to them stay valid. Made lists are
// never inData.
Ref Context::MakeList(List items) {
  Charge(sizeof(List) + items.size() * sizeof(Ref));
  lists_.push_back(std::move(items));
  return Ref{Ref::Tag::kList, false, 0, &lists_.back()};
}

Ref Context::MakeHash(Hash members) {
  size_t cost = sizeof(Hash);
  // Each member is charged its pair's size plus its key's bytes.
  for (const auto& m : members) cost += sizeof(m) + m.first.size();
  Charge(cost);
  hashes_.push_back(std::move(members));
  return Ref{Ref::Tag::kHash, false, 0, &hashes_.back()};
}

Ref Context::MakeValue(json::Value v) {
  Charge(kValueCost + v.AsString().size());
  values_.push_back(std::move(v));
  return json(values_.back());
}

Ref Context::MakeString(std::string s) { return MakeValue(json::Value::String(std::move(s))); }

Ref Context::Null() { return json(nullValue()); }
Ref Context::Boolean(bool b) { return json(boolValue(b)); }

// Uses the same per-node costs as copy, so the budget scales with what a full copy of the input
// would charge.
size_t Context::weigh(const json::Value& v) const {
  size_t w = kValueCost + v.AsString().size();
  for (const json::Value& item : v.Items()) w += weigh(item);
  for (const auto& m : v.Members()) w += m.first.size() + weigh(m.second);
  return w;
}

void Context::Charge(size_t units) {
  used_ += units;
  if (used_ <= budget_) return;
  // Example: with 10 MiB of input text, the budget becomes 64 + 4×10 = 104 MiB. The program's
  // literals count as input too.
  if (!weighed_) {
    // Weighing the input walks all of it, so it waits until a query
    // actually needs more than the base budget.
    weighed_ = true;
    size_t input = data_ ? weigh(*data_) : document_->text().size();
    for (const json::Value& l : program_.literals) input += weigh(l);
    budget_ = kBaseBudget + kInputFactor * input;
    if (used_ <= budget_) return;
  }
  // The limit is reported in whole MiB, rounded down.
  throw Failure{ErrorKind::kTooLarge, "result too large: the query would use more than " +
                                          std::to_string(budget_ >> 20) + " MiB"};
}

Kind Context::KindOf(Ref r) {
  switch (r.tag) {
    case Ref::Tag::kList: return Kind::kArray;
    case Ref::Tag::kHash: return Kind::kObject;
    case Ref::Tag::kText: return activeContext->document_->KindOf(nodeOf(r));
    case Ref::Tag::kJson: break;
  }
  return AsJson(r).kind();
}

// A short text array has its elements counted by walking them on every call.
size_t Context::Size(Ref r) {
  switch (r.tag) {
    case Ref::Tag::kList: return static_cast<const List*>(r.p)->size();
    case Ref::Tag::kHash: return 0;
    case Ref::Tag::kText: {
      if (KindOf(r) != Kind::kArray) return 0;
      if (const auto* all = elements(r)) return all->size();
      const json::Document& d = *activeContext->document_;
      size_t n = 0;
      for (auto e = d.First(nodeOf(r)); e; e = d.Next(*e, false)) ++n;
      return n;
    }
    case Ref::Tag::kJson: break;
  }
  const json::Value& v = AsJson(r);
  return v.kind() == Kind::kArray ? v.Items().size() : 0;
}

// Precondition: i < Size(r); no bounds check is made. On a short text array, reaching element i
// walks i steps from the first element.
Ref Context::Item(Ref r, size_t i) {
  if (r.tag == Ref::Tag::kList) return (*static_cast<const List*>(r.p))[i];
  if (r.tag == Ref::Tag::kText) {
    if (const auto* all = elements(r)) return text((*all)[i]);
    const json::Document& d = *activeContext->document_;
    auto e = d.First(nodeOf(r));
    for (; i > 0; --i) e = d.Next(*e, false);
    return text(*e);
  }
  // The inData mark is passed on, so an element of the data is still movable.
  return json(AsJson(r).Items()[i], r.inData);
}

Ref Context::Field(Ref r, std::string_view key) {
  if (r.tag == Ref::Tag::kHash) {
    // Hash keys are unique, so the first match is the only one.
    for (const auto& m : *static_cast<const Hash*>(r.p)) {
      if (m.first == key) return m.second;
    }
    return Null();
  }
  if (r.tag == Ref::Tag::kList) return Null();
  if (r.tag == Ref::Tag::kText) {
    const json::Document& d = *activeContext->document_;
    if (KindOf(r) != Kind::kObject) return Null();
    // The last member of that name wins, as in a value read from the text.
    std::optional<json::Document::Node> found;
    std::string scratch;
    // Every member is scanned so that a later duplicate overrides an earlier one.
    for (auto k = d.First(nodeOf(r)); k; k = d.Next(*k, true)) {
      if (d.String(*k, scratch) == key) found = d.ValueOf(*k);
    }
    return found ? text(*found) : Null();
  }
  const json::Value& v = AsJson(r);
  if (v.kind() != Kind::kObject) return Null();
  const json::Value* found = v.Find(key);
  return found ? json(*found, r.inData) : Null();
}

// A hash is returned as it stands; lists and non-objects give an empty vector. Document keys that
// needed decoding are kept in strings_ so their views stay valid.
std::vector<std::pair<std::string_view, Ref>> Context::Members(Ref r) {
  std::vector<std::pair<std::string_view, Ref>> out;
  if (r.tag == Ref::Tag::kHash) {
    for (const auto& m : *static_cast<const Hash*>(r.p)) out.emplace_back(m.first, m.second);
    return out;
  }
  if (r.tag == Ref::Tag::kList || KindOf(r) != Kind::kObject) return out;
  if (r.tag == Ref::Tag::kText) {
    const json::Document& d = *activeContext->document_;
    for (auto k = d.First(nodeOf(r)); k; k = d.Next(*k, true)) {
      std::string scratch;
      std::string_view key = d.String(*k, scratch);
      if (!scratch.empty()) key = activeContext->strings_.emplace_back(std::move(scratch));
      out.emplace_back(key, text(d.ValueOf(*k)));
    }
  } else {
    for (const auto& m : AsJson(r).Members()) out.emplace_back(m.first, json(m.second, r.inData));
  }
  std::unordered_set<std::string_view> seen;
  bool repeated = false;
  for (const auto& m : out) repeated |= !seen.insert(m.first).second;
  // The common case with no repeats skips the second pass.
  if (!repeated) return out;
  // A repeated key counts once, with its last value, where it last appears.
  seen.clear();
  std::vector<std::pair<std::string_view, Ref>> kept;
  // Walking backwards keeps each key's last occurrence. Keys a,b,a give a(2) and b(1), which
  // reverse to b then a.
  for (size_t i = out.size(); i-- > 0;) {
    if (seen.insert(out[i].first).second) kept.push_back(out[i]);
  }
  std::reverse(kept.begin(), kept.end());
  return kept;
}

// Only null, false, "" and empty arrays or objects are falsy; every number, 0 included, is truthy.
// Document containers are tested by their first child alone, without counting.
bool Context::Truthy(Ref r) {
  switch (KindOf(r)) {
    case Kind::kNull: return false;
    case Kind::kBool: return boolOf(r);
    case Kind::kNumber: return true;
    case Kind::kString: return !StringOf(r).empty();
    case Kind::kArray:
      if (r.tag == Ref::Tag::kText) return activeContext->document_->First(nodeOf(r)).has_value();
      return Size(r) > 0;
    case Kind::kObject:
      if (r.tag == Ref::Tag::kHash) return !static_cast<const Hash*>(r.p)->empty();
      if (r.tag == Ref::Tag::kText) return activeContext->document_->First(nodeOf(r)).has_value();
      return !AsJson(r).Members().empty();
  }
  return false;
}

bool Context::Equal(Ref a, Ref b) {
  // Each call charges one unit, so deep or large comparisons count against the budget.
  Charge(1);
  const Kind k = KindOf(a);
  if (k != KindOf(b)) return false;
  switch (k) {
    case Kind::kNull: return true;
    case Kind::kBool: return boolOf(a) == boolOf(b);
    // Numbers compare by value, so 1, 1.0 and 1e0 are equal.
    case Kind::kNumber: return CompareNumbers(NumberText(a), NumberText(b)) == 0;
    case Kind::kString: return StringOf(a) == StringOf(b);
    case Kind::kArray: {
      const size_t n = Size(a);
      if (n != Size(b)) return false;
      for (size_t i = 0; i < n; ++i) {
        if (!Equal(Item(a, i), Item(b, i))) return false;
      }
      return true;
    }
    case Kind::kObject: {
      // Members are deduplicated first, so object equality ignores key order and repeated keys.
      // The lookup is linear for each key.
      const auto x = Members(a);
      const auto y = Members(b);
      if (x.size() != y.size()) return false;
      for (const auto& m : x) {
        auto it = std::find_if(y.begin(), y.end(), [&](const auto& o) { return o.first == m.first; });
        if (it == y.end() || !Equal(m.second, it->second)) return false;
      }
      return true;
    }
  }
  return false;
}

// A deep copy that charges every node it makes.
json::Value Context::copy(const json::Value& v) {
  Charge(kValueCost + v.AsString().size());
  switch (v.kind()) {
    case Kind::kArray: {
      std::vector<json::Value> items;
      items.reserve(v.Items().size());
      for (const json::Value& item : v.Items()) items.push_back(copy(item));
      return json::Value::Array(std::move(items));
    }
    case Kind::kObject: {
      std::vector<json::Value::Member> members;
      members.reserve(v.Members().size());
      for (const auto& m : v.Members()) members.emplace_back(m.first, copy(m.second));
      return json::Value::Object(std::move(members));
    }
    default:
      return v;
  }
}

json::Value Context::Materialize(Ref r) {
  switch (r.tag) {
    // A kJson result may be a literal or part of the data, so it is copied rather than moved.
    case Ref::Tag::kJson: return copy(AsJson(r));
    case Ref::Tag::kText: {
      json::Value v = document_->ToValue(nodeOf(r));
      // A document value is charged by the length of its text.
      Charge(kValueCost + document_->Token(nodeOf(r)).size());
      return v;
    }
    case Ref::Tag::kList: {
      // Only the container is charged here; each item charges itself through the recursive call.
      Charge(kValueCost);
      std::vector<json::Value> items;
      const List& list = *static_cast<const List*>(r.p);
      items.reserve(list.size());
      for (Ref item : list) items.push_back(Materialize(item));
      return json::Value::Array(std::move(items));
    }
    case Ref::Tag::kHash: {
      Charge(kValueCost);
      std::vector<json::Value::Member> members;
      const Hash& hash = *static_cast<const Hash*>(r.p);
      members.reserve(hash.size());
      for (const auto& m : hash) members.emplace_back(m.first, Materialize(m.second));
      return json::Value::Object(std::move(members));
    }
  }
  return {};
}

// Bytes appended by a nested item are charged by that call and again by each enclosing list or
// hash.
void Context::AppendText(Ref r, std::string& out) {
  const size_t before = out.size();
  switch (r.tag) {
    case Ref::Tag::kText: out += document_->Token(nodeOf(r)); break;
    case Ref::Tag::kJson: json::AppendCompactReply(out, AsJson(r)); break;
    case Ref::Tag::kList: {
      out += '[';
      bool first = true;
      for (Ref item : *static_cast<const List*>(r.p)) {
        if (!first) out += ',';
        first = false;
        AppendText(item, out);
      }
      out += ']';
      break;
    }
    case Ref::Tag::kHash: {
      out += '{';
      bool first = true;
      for (const auto& [key, value] : *static_cast<const Hash*>(r.p)) {
        if (!first) out += ',';
        first = false;
        json::AppendQuoted(out, key, json::HtmlChars::kKeep);
        out += ':';
        AppendText(value, out);
      }
      out += '}';
      break;
    }
  }
  Charge(out.size() - before);
}

// Python-style slicing. With length 5 and [::-1], step is -1, start 4 and stop -1, giving
// 4,3,2,1,0. With [-10:2], start -10+5 is below 0, so it becomes 0, giving 0,1.
Ref Context::slice(const Node& n, Ref current) {
  if (KindOf(current) != Kind::kArray) return Null();
  const int64_t length = static_cast<int64_t>(Size(current));
  const int64_t step = n.step.value_or(1);
  auto bound = [&](std::optional<int64_t> given, int64_t ifAbsent) {
    if (!given) return ifAbsent;
    int64_t i = *given;
    if (i < 0) {
      i += length;
      // With a negative step, -1 as a stop means the walk runs through index 0, and -1 as a start
      // yields nothing.
      if (i < 0) i = step < 0 ? -1 : 0;
    } else if (i >= length) {
      // An index past the end clamps to the last element when walking backwards, and to length
      // when walking forwards.
      i = step < 0 ? length - 1 : length;
    }
    return i;
  };
  const int64_t start = bound(n.start, step < 0 ? length - 1 : 0);
  const int64_t stop = bound(n.stop, step < 0 ? -1 : length);
  List out;
  if (step > 0) {
    for (int64_t i = start; i < stop; i += step) out.push_back(Item(current, static_cast<size_t>(i)));
  } else {
    for (int64_t i = start; i > stop; i += step) out.push_back(Item(current, static_cast<size_t>(i)));
  }
  return MakeList(std::move(out));
}

Ref Context::compare(const Node& n, Ref current) {
  // Both operands are evaluated before the comparator is looked at.
  const Ref left = Eval(n.children[0], current);
  const Ref right = Eval(n.children[1], current);
  switch (n.comparator) {
    case Comparator::kEq: return Boolean(Equal(left, right));
    case Comparator::kNe: return Boolean(!Equal(left, right));
    default: break;
  }
  // Ordering is defined for numbers only; anything else compares as null.
  if (KindOf(left) != Kind::kNumber || KindOf(right) != Kind::kNumber) return Null();
  const int c = CompareNumbers(NumberText(left), NumberText(right));
  switch (n.comparator) {
    case Comparator::kLt: return Boolean(c < 0);
    case Comparator::kLe: return Boolean(c <= 0);
    case Comparator::kGt: return Boolean(c > 0);
    default: return Boolean(c >= 0);
  }
}

// Dispatches on the node type of program_.nodes[index]; every result is a Ref into the data, the
// literals or this context's arenas.
Ref Context::Eval(int index, Ref current) {
  const Node& n = program_.nodes[static_cast<size_t>(index)];
  switch (n.type) {
    case NodeType::kCurrent:
      return current;
    case NodeType::kField:
      return Field(current, n.name);
    case NodeType::kSubexpression:
    case NodeType::kIndexExpression:
    case NodeType::kPipe: {
      // Link after link, so that a chain of any length needs no deeper
      // recursion than its deepest link.
      std::vector<int> links;
      int left = index;
      for (;;) {
        const Node& link = program_.nodes[static_cast<size_t>(left)];
        if (link.type != NodeType::kSubexpression && link.type != NodeType::kIndexExpression &&
            link.type != NodeType::kPipe) {
          break;
        }
        links.push_back(link.children[1]);
        left = link.children[0];
      }
      Ref value = Eval(left, current);
      for (auto it = links.rbegin(); it != links.rend(); ++it) value = Eval(*it, value);
      return value;
    }
    case NodeType::kIndex: {
      if (KindOf(current) != Kind::kArray) return Null();
      const int64_t size = static_cast<int64_t>(Size(current));
      // A negative index counts from the end: -1 in an array of 3 is element 2.
      const int64_t i = n.index < 0 ? n.index + size : n.index;
      if (i < 0 || i >= size) return Null();
      return Item(current, static_cast<size_t>(i));
    }
    case NodeType::kSlice:
      return slice(n, current);
    case NodeType::kProjection: {
      const Ref base = Eval(n.children[0], current);
      if (KindOf(base) != Kind::kArray) return Null();
      List out;
      const size_t size = Size(base);
      out.reserve(size);
      for (size_t i = 0; i < size; ++i) {
        const Ref r = Eval(n.children[1], Item(base, i));
        // Null results are dropped from the projection rather than kept as nulls.
        if (!IsNull(r)) out.push_back(r);
      }
      return MakeList(std::move(out));
    }
    case NodeType::kValueProjection: {
      const Ref base = Eval(n.children[0], current);
      // Only objects project, over their member values in Members order, so a repeated key
      // contributes once.
      if (KindOf(base) != Kind::kObject) return Null();
      List out;
      for (const auto& m : Members(base)) {
        const Ref r = Eval(n.children[1], m.second);
        if (!IsNull(r)) out.push_back(r);
      }
      return MakeList(std::move(out));
    }
    case NodeType::kFilterProjection: {
      const Ref base = Eval(n.children[0], current);
      if (KindOf(base) != Kind::kArray) return Null();
      List out;
      const size_t size = Size(base);
      for (size_t i = 0; i < size; ++i) {
        const Ref item = Item(base, i);
        // children[2] is the filter condition; children[1] is applied only to the items it keeps.
        if (!Truthy(Eval(n.children[2], item))) continue;
        const Ref r = Eval(n.children[1], item);
        if (!IsNull(r)) out.push_back(r);
      }
      return MakeList(std::move(out));
    }
    case NodeType::kFlatten: {
      const Ref base = Eval(n.children[0], current);
      if (KindOf(base) != Kind::kArray) return Null();
      List out;
      const size_t size = Size(base);
      out.reserve(size);
      for (size_t i = 0; i < size; ++i) {
        const Ref item = Item(base, i);
        // Flattening is one level deep: an inner array's elements are spliced in, while arrays
        // nested inside them stay whole.
        if (KindOf(item) == Kind::kArray) {
          const size_t inner = Size(item);
          for (size_t j = 0; j < inner; ++j) out.push_back(Item(item, j));
        } else {
          out.push_back(item);
        }
      }
      return MakeList(std::move(out));
    }
    case NodeType::kMultiSelectList: {
      // A null current gives null, not a list of nulls.
      if (IsNull(current)) return Null();
      List out;
      out.reserve(n.children.size());
      for (int child : n.children) out.push_back(Eval(child, current));
      return MakeList(std::move(out));
    }
    case NodeType::kMultiSelectHash: {
      if (IsNull(current)) return Null();
      Hash out;
      for (size_t i = 0; i < n.children.size(); ++i) {
        const Ref r = Eval(n.children[i], current);
        // A repeated key takes the later value but keeps its first position, so keys stay unique
        // as Hash requires.
        auto it = std::find_if(out.begin(), out.end(), [&](const auto& m) { return m.first == n.keys[i]; });
        if (it != out.end()) {
          it->second = r;
        } else {
          out.emplace_back(n.keys[i], r);
        }
      }
      return MakeHash(std::move(out));
    }
    case NodeType::kLiteral:
      // Literal refs are not inData, so an owning search never moves one out.
      return json(program_.literals[static_cast<size_t>(n.literal)]);
    case NodeType::kOr: {
      const Ref left = Eval(n.children[0], current);
      // The operand's own value is returned, not a boolean.
      return Truthy(left) ? left : Eval(n.children[1], current);
    }
    case NodeType::kAnd: {
      const Ref left = Eval(n.children[0], current);
      return Truthy(left) ? Eval(n.children[1], current) : left;
    }
    case NodeType::kNot:
      return Boolean(!Truthy(Eval(n.children[0], current)));
    case NodeType::kComparison:
      return compare(n, current);
    case NodeType::kFunction:
      return CallFunction(*this, n, current);
    case NodeType::kExpressionRef:
      // The parser allows '&' only as a function argument, where the
      // function evaluates it.
      return Null();
  }
  return Null();
}

}  // namespace detail

// Parse failures and out-of-memory become Error values; no exception leaves this function.
Result<Expression> Compile(std::string_view text) {
  try {
    auto program = std::make_shared<detail::Program>(detail::ParseProgram(text));
    return Expression(std::move(program));
  } catch (const detail::Failure& f) {
    return Error::Plain(f.message);
  } catch (const std::bad_alloc&) {
    return Error::Plain("result too large: out of memory compiling the expression");
  }
}

namespace {

// Evaluates the expression over data and hands the context and the result
// to finish, which makes what the caller gets; failures become errors.
template <class Out, class Data, class Finish>
Result<Out> evaluate(const Expression& expression, const Data& data, Finish finish) {
  try {
    detail::Context context(expression.program(), data);
    // finish runs while the context is alive, so every Ref it gets still points into live arenas.
    return finish(context, context.Eval(expression.program().root, context.Root()));
  } catch (const detail::Failure& f) {
    return Error::Plain(f.message);
  } catch (const std::bad_alloc&) {
    return Error::Plain("result too large: out of memory");
  }
}

template <class Data>
Result<json::Value> search(const Expression& expression, const Data& data, bool owned) {
  // A move is allowed only when the search owns the data and the result is a plain value from
  // inside it; everything else is materialized.
  return evaluate<json::Value>(expression, data, [owned](detail::Context& context, detail::Ref result) {
    if (owned && result.tag == detail::Ref::Tag::kJson && result.inData) {
      // The data is ours and nothing else of it is used: move the result
      // out instead of copying what may be most of a large reply.
      return std::move(const_cast<json::Value&>(detail::Context::AsJson(result)));
    }
    return context.Materialize(result);
  });
}

}  // namespace

Result<json::Value> Search(const Expression& expression, const json::Value& data) {
  return search(expression, data, false);
}

Result<json::Value> Search(const Expression& expression, const json::Document& data) {
  return search(expression, data, false);
}

Result<std::string> SearchText(const Expression& expression, const json::Document& data) {
  return evaluate<std::string>(expression, data, [](detail::Context& context, detail::Ref result) {
    std::string text;
    context.AppendText(result, text);
    return text;
  });
}

// The data is moved into a local that lives until the search returns, so moving the result out of
// it leaves the caller's object untouched.
Result<json::Value> Search(const Expression& expression, json::Value&& data) {
  json::Value owned = std::move(data);  // not const: its parts may be moved out
  return search(expression, owned, true);
}

bool IsTruthy(const json::Value& value) {
  // Needs no live Context: for a kJson ref, every path through Truthy reads the value directly.
  return detail::Context::Truthy(detail::Ref{detail::Ref::Tag::kJson, false, 0, &value});
}

// The kind is recovered from the message's leading words, as in Charge's "result too large: ...";
// a message matching no prefix counts as kSyntax.
ErrorKind KindOf(const Error& error) {
  struct Prefix {
    std::string_view text;
    ErrorKind kind;
  };
  static constexpr Prefix kPrefixes[] = {
      {"syntax error", ErrorKind::kSyntax},
      {"unknown function", ErrorKind::kUnknownFunction},
      {"wrong number of arguments", ErrorKind::kInvalidArity},
      {"invalid value", ErrorKind::kInvalidValue},
      {"invalid type", ErrorKind::kInvalidType},
      {"result too large", ErrorKind::kTooLarge},
      {"expression nested too deeply", ErrorKind::kTooDeep},
  };
  for (const Prefix& p : kPrefixes) {
    if (std::string_view(error.text).substr(0, p.text.size()) == p.text) return p.kind;
  }
  return ErrorKind::kSyntax;
}

}  // namespace tarvo::jmespath
