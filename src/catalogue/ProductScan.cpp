/*
 * Walks products.json in one forward pass and fills a ProductSet directly, with no tree in
 * between. Scanner keeps a single cursor over the text. Run checks the root object, products reads
 * the array, and product hands each known key to stringField, mapField or apiNames. skipValue
 * checks and steps over everything else. String bodies are found eight bytes at a time with
 * mayEndPlain, then byte by byte. The first false return ends the whole scan.
 */
#include "catalogue/ProductScan.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "base/Utf8.h"

namespace tarvo::catalogue {
namespace {

// Unknown values nested deeper than this are left to the parser.
constexpr int kMaxDepth = 64;

// Bytes that stand for themselves inside a string: printable ASCII but the
// quote and the backslash.
constexpr std::array<bool, 256> kPlainByte = [] {
  // Bytes 0x80 and up stay false here, so string() and apiNames check them as UTF-8 sequences.
  std::array<bool, 256> t{};
  for (int c = 0x20; c < 0x80; ++c) t[c] = c != '"' && c != '\\';
  return t;
}();

// These are the four JSON white-space bytes. Any other byte, a byte-order mark included, stops
// skipSpaces.
constexpr std::array<bool, 256> kSpace = [] {
  std::array<bool, 256> t{};
  t[' '] = t['\t'] = t['\n'] = t['\r'] = true;
  return t;
}();

constexpr std::uint64_t kOnes = 0x0101010101010101;
constexpr std::uint64_t kHigh = 0x8080808080808080;

// memcpy reads eight bytes at any alignment. skipPlain calls this only while at least eight bytes
// remain.
std::uint64_t load8(const char* p) {
  std::uint64_t x;
  std::memcpy(&x, p, 8);
  return x;
}

// Whether one of the bytes of x may end a run of plain string bytes. False
// alarms are allowed (the caller then goes on byte by byte), misses are not.
bool mayEndPlain(std::uint64_t x) {
  // Multiplying by kOnes copies the byte into all eight lanes, so the XOR zeroes exactly the lanes
  // that hold a quote (or, below, a backslash).
  const std::uint64_t quote = x ^ (kOnes * '"');
  const std::uint64_t backslash = x ^ (kOnes * '\\');
  // A lane's high bit gets set in one of three ways. x itself sets it for bytes 0x80 and up, (x -
  // 0x20) & ~x sets it for bytes below 0x20, and (q - 1) & ~q sets it for a zeroed lane. For '"'
  // (0x22) the XOR gives 0, 0 - 1 borrows to 0xFF, and & ~0 keeps the bit. For 'a' (0x61), 0x41 &
  // 0x9E is 0, so the lane stays clear. Borrows from a lower lane can only add alarms.
  return ((x | ((x - kOnes * 0x20) & ~x) | ((quote - kOnes) & ~quote) | ((backslash - kOnes) & ~backslash)) &
          kHigh) != 0;
}

// The first byte from p on that is not white space.
const char* skipSpaces(const char* p, const char* end) {
  while (p < end && kSpace[static_cast<unsigned char>(*p)]) ++p;
  return p;
}

// The first byte from p on that is not a plain string byte.
const char* skipPlain(const char* p, const char* end) {
  while (end - p >= 8 && !mayEndPlain(load8(p))) p += 8;
  while (p < end && kPlainByte[static_cast<unsigned char>(*p)]) ++p;
  // The word loop stops at the first word that may hold a stopping byte. The byte loop then finds
  // that byte exactly, or runs past a false alarm to a real one or to end.
  return p;
}

bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// owner_ is a reference, so the shared_ptr given to the constructor must outlive the Scanner.
// ScanProductSet keeps it for the whole call. p_ only moves forward.
class Scanner {
 public:
  Scanner(std::string_view text, const std::shared_ptr<const std::string>& owner)
      : owner_(owner), p_(text.data()), end_(text.data() + text.size()) {}

  // Only an object root is accepted, and members other than "products" are checked and skipped at
  // depth 1. Example: for "{} x" the object parses and the space is skipped, but p_ stops on 'x'
  // before end_, so the result is false.
  bool Run(ProductSet& out) {
    if (!eat('{')) return false;
    bool seen = false;
    if (!eat('}')) {
      do {
        std::string_view key;
        if (!plainKey(key)) return false;
        if (key == "products") {
          // A second "products" would append to the products already read, so such text is
          // declined.
          if (seen) return false;
          seen = true;
          if (!products(out)) return false;
        } else if (!skipValue(1)) {
          return false;
        }
      } while (eat(','));
      if (!eat('}')) return false;
    }
    skipSpace();
    return p_ == end_;
  }

 private:
  void skipSpace() { p_ = skipSpaces(p_, end_); }
  // White space is skipped first, so any token may be preceded by it. On a mismatch p_ stays on
  // the unmatched byte.
  bool eat(char c) {
    skipSpace();
    if (p_ < end_ && *p_ == c) {
      ++p_;
      return true;
    }
    return false;
  }
  bool at(char c) {
    skipSpace();
    return p_ < end_ && *p_ == c;
  }

  // A string literal as the parser accepts it; plain is false when it holds
  // an escape or a byte that is not valid UTF-8 (which the parser would
  // replace), that is whenever its bytes are not its value.
  bool string(std::string_view& body, bool& plain) {
    // at() skips leading white space. start is the byte after the opening quote, so body excludes
    // both quotes.
    if (!at('"')) return false;
    const char* start = ++p_;
    plain = true;
    while (p_ < end_) {
      p_ = skipPlain(p_, end_);
      if (p_ == end_) break;
      const unsigned char c = static_cast<unsigned char>(*p_);
      if (c == '"') {
        body = std::string_view(start, p_ - start);
        ++p_;
        return true;
      }
      // skipPlain stops only on a quote, a backslash, a byte below 0x20 or a byte of 0x80 and up.
      // A byte here below 0x20 is therefore a raw control character, which JSON forbids.
      if (c < 0x20) return false;
      if (c == '\\') {
        plain = false;
        if (++p_ == end_) return false;
        const char e = *p_++;
        if (e == 'u') {
          // Only the four hex digits are checked. The escape's value is never needed, because the
          // string is no longer plain.
          for (int i = 0; i < 4; ++i, ++p_) {
            if (p_ == end_ || !isHex(*p_)) return false;
          }
        } else if (e != '"' && e != '\\' && e != '/' && e != 'b' && e != 'f' && e != 'n' && e != 'r' &&
                   e != 't') {
          return false;
        }
      } else if (c >= 0x80) {
        // A valid sequence is stepped over whole. An invalid lead byte is stepped over alone and
        // marks the string not plain, yet a skipped string may still hold it.
        const size_t n = Utf8SequenceLength(reinterpret_cast<const unsigned char*>(p_), end_ - p_);
        if (n == 0) {
          plain = false;
          ++p_;
        } else {
          p_ += n;
        }
      } else {
        ++p_;
      }
    }
    // The text ended before the closing quote.
    return false;
  }

  bool plainString(std::string_view& body) {
    bool plain = false;
    return string(body, plain) && plain;
  }

  // Keys must be plain, so comparing them with "products" or "code" compares their true values.
  bool plainKey(std::string_view& key) { return plainString(key) && eat(':'); }

  // No white space is skipped here. Callers have already done that through at() or the switch in
  // skipValue.
  bool literal(std::string_view word) {
    if (static_cast<size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) return false;
    p_ += word.size();
    return true;
  }

  // Follows the JSON number grammar only, and keeps neither digits nor value. For "01" the leading
  // 0 is taken alone and true is returned with p_ on '1', which the caller's eat(',') or eat('}')
  // then rejects.
  bool number() {
    if (p_ < end_ && *p_ == '-') ++p_;
    if (p_ == end_ || !isDigit(*p_)) return false;
    if (*p_ == '0') {
      ++p_;
    } else {
      while (p_ < end_ && isDigit(*p_)) ++p_;
    }
    if (p_ < end_ && *p_ == '.') {
      ++p_;
      if (p_ == end_ || !isDigit(*p_)) return false;
      while (p_ < end_ && isDigit(*p_)) ++p_;
    }
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
      ++p_;
      if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (p_ == end_ || !isDigit(*p_)) return false;
      while (p_ < end_ && isDigit(*p_)) ++p_;
    }
    return true;
  }

  // depth counts the containers around the value, and beyond kMaxDepth the text is declined rather
  // than recursed into: 100 nested '[' fail. Keys of skipped objects need not be plain.
  bool skipValue(int depth) {
    if (depth > kMaxDepth) return false;
    skipSpace();
    if (p_ == end_) return false;
    switch (*p_) {
      case '"': {
        std::string_view body;
        bool plain = false;
        return string(body, plain);
      }
      case '{':
        ++p_;
        if (eat('}')) return true;
        do {
          std::string_view key;
          bool plain = false;
          if (!string(key, plain) || !eat(':') || !skipValue(depth + 1)) return false;
        } while (eat(','));
        return eat('}');
      case '[':
        ++p_;
        if (eat(']')) return true;
        do {
          if (!skipValue(depth + 1)) return false;
        } while (eat(','));
        return eat(']');
      case 't': return literal("true");
      case 'f': return literal("false");
      case 'n': return literal("null");
      default: return number();
    }
  }

  // A string field: null leaves it as it is.
  bool stringField(std::string& field) {
    // null leaves field as it was, so "domain": "d" followed by "domain": null keeps "d".
    if (at('n')) return literal("null");
    std::string_view body;
    if (!plainString(body)) return false;
    field.assign(body);
    return true;
  }

  // An object of strings: null empties it, a null member is "".
  bool mapField(std::map<std::string, std::string>& field) {
    // Clearing first makes a repeated key replace the earlier map rather than merge into it, and
    // makes null leave it empty.
    field.clear();
    if (at('n')) return literal("null");
    if (!eat('{')) return false;
    if (eat('}')) return true;
    do {
      std::string_view key;
      if (!plainKey(key)) return false;
      // value starts empty, so a null member is stored as "".
      std::string value;
      if (!stringField(value)) return false;
      // A key repeated within one object keeps its last value.
      field[std::string(key)] = std::move(value);
    } while (eat(','));
    return eat('}');
  }

  // The bulk of products.json, hence a loop of its own over local pointers.
  bool apiNames(ApiNameList& field) {
    if (at('n')) {
      field = ApiNameList();
      return literal("null");
    }
    if (!at('[')) return false;
    // begin stays on '[' so that the text passed on is the whole array, brackets included.
    const char* const begin = p_;
    const char* const end = end_;
    const char* p = p_ + 1;
    auto skip = [&p, end] { p = skipSpaces(p, end); };
    skip();
    if (p < end && *p == ']') {
      ++p;
    } else {
      for (;;) {
        if (p == end || *p != '"') return false;
        ++p;
        for (;;) {
          p = skipPlain(p, end);
          if (p == end) return false;
          if (*p == '"') break;
          // An escape or a control byte: the name is not its bytes.
          if (static_cast<unsigned char>(*p) < 0x80) return false;
          // A name must be valid UTF-8 byte for byte. An invalid sequence declines the text here,
          // whereas string() only marks it not plain.
          const size_t n = Utf8SequenceLength(reinterpret_cast<const unsigned char*>(p), end - p);
          if (n == 0) return false;
          p += n;
        }
        ++p;
        skip();
        if (p == end) return false;
        if (*p == ']') {
          ++p;
          break;
        }
        if (*p != ',') return false;
        ++p;
        skip();
      }
    }
    // p_ moves only once the whole array has checked out.
    p_ = p;
    // The list holds owner_ and the raw array text, from '[' to just past ']'.
    field = ApiNameList::FromJsonArray(owner_, std::string_view(begin, p - begin));
    return true;
  }

  // Unknown keys are skipped at depth 2, counting the products array and this object. "{}" is a
  // valid product with every field at its default.
  bool product(Product& out) {
    if (!eat('{')) return false;
    if (eat('}')) return true;
    do {
      std::string_view key;
      if (!plainKey(key)) return false;
      bool ok;
      if (key == "code") {
        ok = stringField(out.Code);
      } else if (key == "name") {
        ok = mapField(out.Name);
      } else if (key == "domain") {
        ok = stringField(out.Domain);
      } else if (key == "regional_endpoints") {
        ok = mapField(out.RegionalEndpoints);
      } else if (key == "global_endpoint") {
        ok = stringField(out.GlobalEndpoint);
      } else if (key == "api_style") {
        ok = stringField(out.ApiStyle);
      } else if (key == "apis") {
        ok = apiNames(out.ApiNames);
      } else if (key == "catalog1") {
        ok = mapField(out.Catalog1);
      } else if (key == "catalog2") {
        ok = mapField(out.Catalog2);
      } else if (key == "location_service_code") {
        ok = stringField(out.LocationServiceCode);
      } else if (key == "regional_endpoint_patterns") {
        ok = stringField(out.RegionalEndpointPattern);
      } else {
        ok = skipValue(2);
      }
      if (!ok) return false;
    } while (eat(','));
    return eat('}');
  }

  bool products(ProductSet& out) {
    if (!eat('[')) return false;
    if (eat(']')) return true;
    do {
      // A Product is appended before it is read, so after a false return out may end with a partly
      // filled one. Only an object starts a product, so a null element is declined.
      if (!at('{') || !product(out.Products.emplace_back())) return false;
    } while (eat(','));
    return eat(']');
  }

  const std::shared_ptr<const std::string>& owner_;
  const char* p_;
  const char* end_;
};

}  // namespace

// Clearing first keeps products from an earlier call out of this result.
bool ScanProductSet(std::string_view text, const std::shared_ptr<const std::string>& owner, ProductSet& out) {
  out.Products.clear();
  return Scanner(text, owner).Run(out);
}

}  // namespace tarvo::catalogue
