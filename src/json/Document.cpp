#include "json/Document.h"

#include <algorithm>
#include <limits>
#include <ostream>
#include <string_view>

#include "json/Internal.h"

namespace tarvo::json {
namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

constexpr size_t kFlushAt = size_t{1} << 16;

using Pos = Document::Node;

struct Member {
  uint32_t keyAt = 0;  // in the text, or in the printer's decoded keys
  uint32_t keyLength = 0;
  bool decoded = false;
  Pos value;
};

// Moves over a checked text; it never meets an error.
struct Lexer {
  std::string_view text;
  const std::vector<IndexEntry>& index;

  size_t skipSpace(size_t i) const {
    while (isSpace(text[i])) ++i;
    return i;
  }
  // The offset after the string whose opening quote is at i; plain: no
  // escape and no byte outside printable ASCII.
  size_t stringEnd(size_t i, bool& plain) const {
    plain = true;
    for (++i;; ++i) {
      const auto c = static_cast<unsigned char>(text[i]);
      if (c == '"') return i + 1;
      if (c == '\\') {
        plain = false;
        ++i;
      } else if (c >= 0x80) {
        plain = false;
      }
    }
  }
  // The offset after the number at i, by the grammar: text after a top
  // value that is not read may hold more digits or signs.
  size_t numberEnd(size_t i) const {
    auto digits = [this](size_t k) {
      while (k < text.size() && isDigit(text[k])) ++k;
      return k;
    };
    if (text[i] == '-') ++i;
    i = text[i] == '0' ? i + 1 : digits(i);
    if (i < text.size() && text[i] == '.') i = digits(i + 1);
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
      ++i;
      if (text[i] == '+' || text[i] == '-') ++i;
      i = digits(i);
    }
    return i;
  }
  // The position after the value at p.
  Pos skipValue(Pos p) const {
    const char c = text[p.at];
    if (c == '{' || c == '[') return {index[p.entry].end + 1, index[p.entry].after};
    bool plain;
    if (c == '"') return {static_cast<uint32_t>(stringEnd(p.at, plain)), p.entry};
    if (c == 't' || c == 'n') return {p.at + 4, p.entry};
    if (c == 'f') return {p.at + 5, p.entry};
    return {static_cast<uint32_t>(numberEnd(p.at)), p.entry};
  }
  // The value of the member whose key's quote is at key.
  Pos valueOf(Pos key) const {
    bool plain;
    const size_t colon = skipSpace(stringEnd(key.at, plain));
    return {static_cast<uint32_t>(skipSpace(colon + 1)), key.entry};
  }
  // The decoded text of the string at [begin, end) with its quotes.
  std::string decode(size_t begin, size_t end) const {
    auto v = Parse(text.substr(begin, end - begin));
    return v.ok() ? v->AsString() : std::string();
  }
};

// Prints a checked text the way WriteIndentedSorted prints its value. The
// text is known to be valid, so the lexing here never meets an error.
class Printer {
 public:
  // Appends to out, which is handed on to stream (when given) in pieces;
  // indented or compact, as a reply is printed either way.
  Printer(std::string_view text, const std::vector<IndexEntry>& index, std::string& out, std::ostream* stream,
          bool indented)
      : lex_{text, index}, stream_(stream), out_(out), indented_(indented) {}

  void Run(Pos root);

 private:
  struct Frame {
    bool object = false;
    Pos cursor;  // an array's next element, or its closing bracket
    bool first = true;
    std::vector<Member> members;  // an object's, sorted, each key once
    size_t next = 0;
    size_t keysMark = 0;  // decodedKeys_ size before this object's
  };

  size_t skipSpace(size_t i) const { return lex_.skipSpace(i); }
  size_t stringEnd(size_t i, bool& plain) const { return lex_.stringEnd(i, plain); }
  Pos skipValue(Pos p) const { return lex_.skipValue(p); }
  std::string decode(size_t begin, size_t end) const { return lex_.decode(begin, end); }
  std::string_view keyOf(const Member& m) const {
    return m.decoded ? std::string_view(decodedKeys_).substr(m.keyAt, m.keyLength)
                     : lex_.text.substr(m.keyAt, m.keyLength);
  }
  void flush() {
    stream_->write(out_.data(), static_cast<std::streamsize>(out_.size()));
    out_.clear();
  }
  void newLine(size_t depth) {
    if (!indented_) return;
    out_ += '\n';
    out_.append(depth, '\t');
  }
  // Writes the value at p, or opens its frame when it is a non-empty container.
  void visit(Pos p);
  void openObject(Pos p);
  Frame& push();

  Lexer lex_;
  std::ostream* stream_;
  std::string& out_;
  bool indented_;
  // Frames are kept when closed, so their members' storage is reused.
  std::vector<Frame> frames_;
  size_t depth_ = 0;
  std::string decodedKeys_;
};

Printer::Frame& Printer::push() {
  if (depth_ == frames_.size()) frames_.emplace_back();
  Frame& f = frames_[depth_++];
  f.first = true;
  f.next = 0;
  f.members.clear();
  f.keysMark = decodedKeys_.size();
  return f;
}

void Printer::openObject(Pos p) {
  Frame& f = push();
  f.object = true;
  Pos at{static_cast<uint32_t>(skipSpace(p.at + 1)), p.entry + 1};
  for (;;) {
    if (lex_.text[at.at] == '}') break;
    if (lex_.text[at.at] == ',') at.at = static_cast<uint32_t>(skipSpace(at.at + 1));
    bool plain;
    const size_t keyEnd = stringEnd(at.at, plain);
    Member m;
    if (plain) {
      m.keyAt = at.at + 1;
      m.keyLength = static_cast<uint32_t>(keyEnd - at.at - 2);
    } else {
      const std::string key = decode(at.at, keyEnd);
      m.keyAt = static_cast<uint32_t>(decodedKeys_.size());
      m.keyLength = static_cast<uint32_t>(key.size());
      m.decoded = true;
      decodedKeys_ += key;
    }
    m.value = lex_.valueOf(at);
    f.members.push_back(m);
    at = skipValue(m.value);
    at.at = static_cast<uint32_t>(skipSpace(at.at));
  }
  // Sorted by key bytes; of a repeated key the last member is kept, as a
  // reader of the text would let it win.
  auto less = [this](const Member& a, const Member& b) { return keyOf(a) < keyOf(b); };
  std::vector<Member>& ms = f.members;
  if (ms.size() <= 16) {
    for (size_t i = 1; i < ms.size(); ++i) {
      const Member m = ms[i];
      size_t j = i;
      for (; j > 0 && less(m, ms[j - 1]); --j) ms[j] = ms[j - 1];
      ms[j] = m;
    }
  } else {
    std::stable_sort(ms.begin(), ms.end(), less);
  }
  size_t kept = 0;
  for (size_t i = 0; i < ms.size(); ++i) {
    if (i + 1 < ms.size() && keyOf(ms[i + 1]) == keyOf(ms[i])) continue;
    ms[kept++] = ms[i];
  }
  ms.resize(kept);
}

void Printer::visit(Pos p) {
  const char c = lex_.text[p.at];
  switch (c) {
    case '{':
    case '[':
      if (skipSpace(p.at + 1) == lex_.index[p.entry].end) {
        out_ += c == '{' ? "{}" : "[]";
      } else if (c == '{') {
        out_ += '{';
        openObject(p);
      } else {
        out_ += '[';
        Frame& f = push();
        f.object = false;
        f.cursor = {p.at + 1, p.entry + 1};
      }
      return;
    case '"': {
      bool plain;
      const size_t end = stringEnd(p.at, plain);
      if (plain) {
        out_.append(lex_.text.data() + p.at, end - p.at);
      } else {
        appendReplyString(out_, decode(p.at, end));
      }
      return;
    }
    default: {
      const Pos after = skipValue(p);
      const std::string_view token = lex_.text.substr(p.at, after.at - p.at);
      if (c == '-' || (c >= '0' && c <= '9')) {
        appendNumber(out_, token);
      } else {
        out_ += token;
      }
    }
  }
}

void Printer::Run(Pos root) {
  Pos v = root;
  for (;;) {
    if (stream_ && out_.size() >= kFlushAt) flush();
    visit(v);
    // Close finished containers and move to the next element or member.
    for (;;) {
      if (depth_ == 0) {
        if (stream_) flush();
        return;
      }
      Frame& f = frames_[depth_ - 1];
      if (f.object) {
        if (f.next == f.members.size()) {
          newLine(depth_ - 1);
          out_ += '}';
          decodedKeys_.resize(f.keysMark);
          --depth_;
          continue;
        }
        if (f.next > 0) out_ += ',';
        newLine(depth_);
        const Member& m = f.members[f.next++];
        const std::string_view key = keyOf(m);
        if (m.decoded) {
          appendReplyString(out_, key);
        } else {
          out_ += '"';
          out_ += key;
          out_ += '"';
        }
        out_ += indented_ ? ": " : ":";
        v = m.value;
        break;
      }
      size_t at = skipSpace(f.cursor.at);
      if (lex_.text[at] == ',') at = skipSpace(at + 1);
      if (lex_.text[at] == ']') {
        newLine(depth_ - 1);
        out_ += ']';
        --depth_;
        continue;
      }
      if (!f.first) out_ += ',';
      f.first = false;
      newLine(depth_);
      v = {static_cast<uint32_t>(at), f.cursor.entry};
      f.cursor = skipValue(v);
      break;
    }
  }
}

}  // namespace

Result<Document> Document::Read(std::string text, Trailing trailing) {
  if (text.size() >= std::numeric_limits<uint32_t>::max()) return Error::Plain("the JSON text is too large");
  std::vector<IndexEntry> index;
  // Room for a container every 16 bytes, as lists of small objects have:
  // the index then never moves while it grows, and room it does not use is
  // never touched, so it costs address space, not memory.
  index.reserve(text.size() / 16);
  Status checked = indexText(text, trailing, index);
  if (!checked.ok()) return checked.error();
  size_t root = 0;
  while (isSpace(text[root])) ++root;
  return Document(std::move(text), std::move(index), static_cast<uint32_t>(root), trailing);
}

Value::Kind Document::kind() const { return KindOf(Root()); }

void Document::WriteIndentedSorted(std::ostream& out) const {
  std::string buffer;
  Printer(text_, index_, buffer, &out, true).Run(Root());
}

void Document::WriteCompactReply(std::ostream& out, Node n) const {
  std::string buffer;
  Printer(text_, index_, buffer, &out, false).Run(n);
}

void Document::AppendCompactReply(std::string& out, Node n) const {
  Printer(text_, index_, out, nullptr, false).Run(n);
}

std::vector<std::pair<std::string_view, Document::Node>> Document::Members(Node object,
                                                                           std::deque<std::string>& decoded) const {
  std::vector<std::pair<std::string_view, Node>> out;
  std::string scratch;
  for (auto k = First(object); k; k = Next(*k, true)) {
    std::string_view key = String(*k, scratch);
    if (!scratch.empty()) {
      key = decoded.emplace_back(std::move(scratch));
      scratch.clear();
    }
    out.emplace_back(key, ValueOf(*k));
  }
  return out;
}

Value Document::ToValue() const {
  auto v = Parse(text_, trailing_);
  return v.ok() ? std::move(v.value()) : Value();
}

Value::Kind Document::KindOf(Node n) const {
  switch (text_[n.at]) {
    case '{': return Value::Kind::kObject;
    case '[': return Value::Kind::kArray;
    case '"': return Value::Kind::kString;
    case 'n': return Value::Kind::kNull;
    case 't':
    case 'f': return Value::Kind::kBool;
    default: return Value::Kind::kNumber;
  }
}

std::optional<Document::Node> Document::First(Node container) const {
  const Lexer lex{text_, index_};
  const size_t at = lex.skipSpace(container.at + 1);
  if (at == index_[container.entry].end) return std::nullopt;
  return Node{static_cast<uint32_t>(at), container.entry + 1};
}

std::optional<Document::Node> Document::Next(Node itemOrKey, bool inObject) const {
  const Lexer lex{text_, index_};
  const Node after = lex.skipValue(inObject ? lex.valueOf(itemOrKey) : itemOrKey);
  const size_t at = lex.skipSpace(after.at);
  if (text_[at] != ',') return std::nullopt;
  return Node{static_cast<uint32_t>(lex.skipSpace(at + 1)), after.entry};
}

Document::Node Document::ValueOf(Node key) const { return Lexer{text_, index_}.valueOf(key); }

std::string_view Document::String(Node n, std::string& scratch) const {
  const Lexer lex{text_, index_};
  bool plain;
  const size_t end = lex.stringEnd(n.at, plain);
  if (plain) return std::string_view(text_).substr(n.at + 1, end - n.at - 2);
  scratch = lex.decode(n.at, end);
  return scratch;
}

std::string_view Document::Token(Node n) const {
  const Node after = Lexer{text_, index_}.skipValue(n);
  return std::string_view(text_).substr(n.at, after.at - n.at);
}

Value Document::ToValue(Node n) const {
  const Node after = Lexer{text_, index_}.skipValue(n);
  auto v = Parse(std::string_view(text_).substr(n.at, after.at - n.at));
  return v.ok() ? std::move(v.value()) : Value();
}

}  // namespace tarvo::json
