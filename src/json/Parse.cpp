#include <string>
#include <vector>

#include "base/Strings.h"
#include "base/Utf8.h"
#include "json/Document.h"
#include "json/Internal.h"
#include "json/Json.h"

namespace tarvo::json {
namespace {

// Deeper nesting is refused: no real file or reply comes near it, and the
// readers and writers stay far from the end of the stack.
constexpr size_t kMaxDepth = 10000;

bool isSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

int hexValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The offending byte between single quotes, read as the code point of the
// same value: control bytes as \n or \x01, a non-ASCII byte such as the
// start of a byte-order mark as 'ï', unprintable ones as '\u0085'.
std::string quoteChar(unsigned char c) {
  static constexpr char kHex[] = "0123456789abcdef";
  if (c == '\'') return "'\\''";
  if (c == '"') return "'\"'";
  std::string s = "'";
  switch (c) {
    case '\a': s += "\\a"; break;
    case '\b': s += "\\b"; break;
    case '\f': s += "\\f"; break;
    case '\n': s += "\\n"; break;
    case '\r': s += "\\r"; break;
    case '\t': s += "\\t"; break;
    case '\v': s += "\\v"; break;
    case '\\': s += "\\\\"; break;
    default:
      if (c < 0x20 || c == 0x7f) {
        s += "\\x";
        s += kHex[c >> 4];
        s += kHex[c & 0xF];
      } else if (c < 0x7f) {
        s += static_cast<char>(c);
      } else if (c >= 0xA1 && c != 0xAD) {
        AppendUtf8(s, c);
      } else {
        s += "\\u00";
        s += kHex[c >> 4];
        s += kHex[c & 0xF];
      }
  }
  s += "'";
  return s;
}

// With an index, the parser only checks the text and records where each
// array and object ends: it builds no values and copies no strings.
class Parser {
 public:
  explicit Parser(std::string_view text, std::vector<IndexEntry>* index = nullptr)
      : start_(reinterpret_cast<const unsigned char*>(text.data())),
        p_(start_),
        end_(p_ + text.size()),
        index_(index) {}

  Result<Value> run(Trailing trailing);

 private:
  struct Frame {
    Value container;
    std::string key;     // of the member being read, in an object
    uint32_t entry = 0;  // the container's index entry
  };

  bool fail(std::string text) {
    error_ = std::move(text);
    return false;
  }
  bool failEnd() { return fail("unexpected end of JSON input"); }
  bool failAt(unsigned char c, std::string_view context) {
    std::string text = "invalid character ";
    text += quoteChar(c);
    text += ' ';
    text += context;
    return fail(std::move(text));
  }
  void skipSpace() {
    while (p_ < end_ && isSpace(*p_)) ++p_;
  }

  bool parseValue(std::vector<Frame>& stack, Value& v, bool& opened);
  bool parseKey(std::string& key);
  bool parseString(std::string& out);
  bool parseEscape(std::string& out);
  bool parseNumber(Value& v);
  bool parseLiteral(std::string_view word, Value v, Value& out);
  bool read4Hex(unsigned& r);

  const unsigned char* start_;
  const unsigned char* p_;
  const unsigned char* end_;
  std::vector<IndexEntry>* index_;
  std::string error_;
};

// Reads one value at p_. A scalar is stored in v; an opening bracket pushes a
// frame instead (opened = true) and leaves p_ where the first member or
// element starts, or v holds the container when it is empty.
bool Parser::parseValue(std::vector<Frame>& stack, Value& v, bool& opened) {
  opened = false;
  skipSpace();
  if (p_ == end_) return failEnd();
  const unsigned char c = *p_;
  switch (c) {
    case '{':
    case '[': {
      if (stack.size() >= kMaxDepth) return failAt(c, "exceeded max depth");
      ++p_;
      skipSpace();
      if (p_ == end_) return failEnd();
      const unsigned char close = c == '{' ? '}' : ']';
      const auto entry = static_cast<uint32_t>(index_ ? index_->size() : 0);
      if (index_) index_->push_back({});
      if (*p_ == close) {
        ++p_;
        if (index_) (*index_)[entry] = {static_cast<uint32_t>(p_ - start_ - 1), entry + 1};
        v = c == '{' ? Value::Object() : Value::Array();
        return true;
      }
      stack.push_back(Frame{c == '{' ? Value::Object() : Value::Array(), {}, entry});
      opened = true;
      return c == '{' ? parseKey(stack.back().key) : true;
    }
    case '"': {
      std::string s;
      if (!parseString(s)) return false;
      if (!index_) v = Value::String(std::move(s));
      return true;
    }
    case 't': return parseLiteral("true", Value::Bool(true), v);
    case 'f': return parseLiteral("false", Value::Bool(false), v);
    case 'n': return parseLiteral("null", Value::Null(), v);
    default:
      if (c == '-' || isDigit(c)) return parseNumber(v);
      return failAt(c, "looking for beginning of value");
  }
}

// Reads `"key" :` with the white space around it.
bool Parser::parseKey(std::string& key) {
  skipSpace();
  if (p_ == end_) return failEnd();
  if (*p_ != '"') return failAt(*p_, "looking for beginning of object key string");
  if (!parseString(key)) return false;
  skipSpace();
  if (p_ == end_) return failEnd();
  if (*p_ != ':') return failAt(*p_, "after object key");
  ++p_;
  return true;
}

bool Parser::parseString(std::string& out) {
  ++p_;  // the opening quote
  for (;;) {
    const unsigned char* run = p_;
    while (p_ < end_ && *p_ >= 0x20 && *p_ < 0x80 && *p_ != '"' && *p_ != '\\') ++p_;
    if (!index_) out.append(reinterpret_cast<const char*>(run), p_ - run);
    if (p_ == end_) return failEnd();
    const unsigned char c = *p_;
    if (c == '"') {
      ++p_;
      return true;
    }
    if (c == '\\') {
      if (!parseEscape(out)) return false;
    } else if (c < 0x20) {
      return failAt(c, "in string literal");
    } else {
      // Servers and hand-edited files send broken UTF-8; each bad byte is
      // kept as U+FFFD rather than refusing the whole text.
      const size_t n = Utf8SequenceLength(p_, end_ - p_);
      if (index_) {
        p_ += n == 0 ? 1 : n;
      } else if (n == 0) {
        out += kReplacementChar;
        ++p_;
      } else {
        out.append(reinterpret_cast<const char*>(p_), n);
        p_ += n;
      }
    }
  }
}

bool Parser::read4Hex(unsigned& r) {
  r = 0;
  for (int i = 0; i < 4; ++i, ++p_) {
    if (p_ == end_) return failEnd();
    const int h = hexValue(*p_);
    if (h < 0) return failAt(*p_, "in \\u hexadecimal character escape");
    r = r * 16 + h;
  }
  return true;
}

bool Parser::parseEscape(std::string& out) {
  ++p_;  // the backslash
  if (p_ == end_) return failEnd();
  const unsigned char c = *p_++;
  switch (c) {
    case '"': out += '"'; return true;
    case '\\': out += '\\'; return true;
    case '/': out += '/'; return true;
    case 'b': out += '\b'; return true;
    case 'f': out += '\f'; return true;
    case 'n': out += '\n'; return true;
    case 'r': out += '\r'; return true;
    case 't': out += '\t'; return true;
    case 'u': break;
    default: --p_; return failAt(c, "in string escape code");
  }
  unsigned r;
  if (!read4Hex(r)) return false;
  if (r >= 0xD800 && r < 0xDC00) {
    // A high surrogate counts only with a low one escaped right after it;
    // otherwise it stands alone and the next escape is read on its own.
    if (end_ - p_ >= 6 && p_[0] == '\\' && p_[1] == 'u') {
      unsigned low = 0;
      bool hex = true;
      for (int i = 2; i < 6 && hex; ++i) {
        const int h = hexValue(p_[i]);
        hex = h >= 0;
        low = low * 16 + h;
      }
      if (hex && low >= 0xDC00 && low <= 0xDFFF) {
        p_ += 6;
        AppendUtf8(out, 0x10000 + ((r - 0xD800) << 10) + (low - 0xDC00));
        return true;
      }
    }
    out += kReplacementChar;
  } else if (r >= 0xDC00 && r <= 0xDFFF) {
    out += kReplacementChar;
  } else {
    AppendUtf8(out, r);
  }
  return true;
}

bool Parser::parseNumber(Value& v) {
  const unsigned char* start = p_;
  if (*p_ == '-') {
    ++p_;
    if (p_ == end_) return failEnd();
    if (!isDigit(*p_)) return failAt(*p_, "in numeric literal");
  }
  if (*p_ == '0') {
    ++p_;
  } else {
    while (p_ < end_ && isDigit(*p_)) ++p_;
  }
  if (p_ < end_ && *p_ == '.') {
    ++p_;
    if (p_ == end_) return failEnd();
    if (!isDigit(*p_)) return failAt(*p_, "after decimal point in numeric literal");
    while (p_ < end_ && isDigit(*p_)) ++p_;
  }
  if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
    ++p_;
    if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
    if (p_ == end_) return failEnd();
    if (!isDigit(*p_)) return failAt(*p_, "in exponent of numeric literal");
    while (p_ < end_ && isDigit(*p_)) ++p_;
  }
  if (!index_) v = Value::Number(std::string(reinterpret_cast<const char*>(start), p_ - start));
  return true;
}

bool Parser::parseLiteral(std::string_view word, Value v, Value& out) {
  ++p_;
  for (size_t i = 1; i < word.size(); ++i, ++p_) {
    if (p_ == end_) return failEnd();
    if (*p_ != static_cast<unsigned char>(word[i])) {
      std::string context = "in literal ";
      context += word;
      context += " (expecting '";
      context += word[i];
      context += "')";
      return failAt(*p_, context);
    }
  }
  out = std::move(v);
  return true;
}

// Iterative on purpose: nesting depth costs heap, not stack.
Result<Value> Parser::run(Trailing trailing) {
  std::vector<Frame> stack;
  Value v;
  bool opened = false;
  for (;;) {
    if (!parseValue(stack, v, opened)) return Error::Plain(error_);
    if (opened) continue;
    // v is complete: hand it to its container, closing every container that
    // ends here, until one expects another value.
    for (;;) {
      if (stack.empty()) {
        if (trailing == Trailing::kReject) {
          skipSpace();
          if (p_ != end_) {
            failAt(*p_, "after top-level value");
            return Error::Plain(error_);
          }
        }
        return v;
      }
      Frame& top = stack.back();
      const bool isObject = top.container.kind() == Value::Kind::kObject;
      if (index_) {
        // Values are not kept: the text is.
      } else if (isObject) {
        top.container.Members().emplace_back(std::move(top.key), std::move(v));
        top.key.clear();
      } else {
        top.container.Items().push_back(std::move(v));
      }
      skipSpace();
      if (p_ == end_) return Error::Plain("unexpected end of JSON input");
      const unsigned char c = *p_;
      if (c == ',') {
        ++p_;
        if (isObject && !parseKey(top.key)) return Error::Plain(error_);
        break;
      }
      if (c == (isObject ? '}' : ']')) {
        ++p_;
        if (index_) {
          (*index_)[top.entry] = {static_cast<uint32_t>(p_ - start_ - 1), static_cast<uint32_t>(index_->size())};
        }
        v = std::move(top.container);
        stack.pop_back();
        continue;
      }
      failAt(c, isObject ? "after object key:value pair" : "after array element");
      return Error::Plain(error_);
    }
  }
}

}  // namespace

Result<Value> Parse(std::string_view text, Trailing trailing) { return Parser(text).run(trailing); }

Status indexText(std::string_view text, Trailing trailing, std::vector<IndexEntry>& index) {
  auto checked = Parser(text, &index).run(trailing);
  if (!checked.ok()) return checked.error();
  return Success();
}

}  // namespace tarvo::json
