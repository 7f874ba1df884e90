// Tokenizer and top-down operator precedence parser for JMESPath.

#include <algorithm>
#include <charconv>
#include <limits>

#include "jmespath/Program.h"

namespace tarvo::jmespath::detail {
namespace {

// Turns JMESPath text into a Program in two passes. The Lexer scans the whole string into tokens
// ending with a single end token, storing each raw string and JSON literal in the program's
// literals. The Parser then builds nodes by top-down operator precedence. nud handles a token that
// begins an expression, led handles one that follows a left operand, and bindingPower decides when
// expression stops taking led steps. Nodes are appended to program.nodes after their children and
// referenced by index. Each node keeps its byte offset so a thrown Failure can name a column.
// Nesting is bounded both by recursion depth and by node height against kMaxDepth.
enum class Tok {
  kEof, kUnquotedIdentifier, kQuotedIdentifier, kLiteral, kNumber,
  kRbracket, kRparen, kComma, kRbrace, kColon, kCurrent, kExpressionRef,
  kPipe, kOr, kAnd, kEq, kNe, kLt, kLe, kGt, kGe,
  kFlatten, kStar, kFilter, kDot, kNot, kLbrace, kLbracket, kLparen,
};

// Higher values bind tighter. Zero goes to tokens that never continue an expression (end, closing
// brackets, comma, colon, operands), so expression's loop stops at them. Because comparisons sit
// above && and ||, a == b && c groups as (a == b) && c. Flatten at 9 is below kProjectionStop, so
// in a[*].b[] the flatten applies to the projected list, not to each b.
int bindingPower(Tok t) {
  switch (t) {
    case Tok::kPipe: return 1;
    case Tok::kOr: return 2;
    case Tok::kAnd: return 3;
    case Tok::kEq: case Tok::kNe: case Tok::kLt: case Tok::kLe: case Tok::kGt: case Tok::kGe:
      return 5;
    case Tok::kFlatten: return 9;
    case Tok::kStar: return 20;
    case Tok::kFilter: return 21;
    case Tok::kDot: return 40;
    case Tok::kNot: return 45;
    case Tok::kLbrace: return 50;
    case Tok::kLbracket: return 55;
    case Tok::kLparen: return 60;
    default: return 0;
  }
}

// Projections keep applying their right-hand side until a token binds more
// loosely than this (a pipe, a comparison, ...).
constexpr int kProjectionStop = 10;

// begin and end are byte offsets into the text, end exclusive. number is set only for kNumber and
// literal only for kLiteral.
struct Token {
  Tok type = Tok::kEof;
  size_t begin = 0;
  size_t end = 0;
  std::string text;   // identifier name
  int64_t number = 0;
  int literal = -1;   // into the program's literals
};

// 1-based, in characters: a column a user can count.
size_t columnOf(std::string_view text, size_t offset) {
  size_t column = 1;
  for (size_t i = 0; i < offset && i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++column;
  }
  return column;
}

// Builds the message as "<what> at column N: <detail>" and throws it as a Failure carrying kind.
[[noreturn]] void fail(ErrorKind kind, const char* what, std::string_view text, size_t offset,
                       const std::string& detail) {
  throw Failure{kind, std::string(what) + " at column " + std::to_string(columnOf(text, offset)) +
                          ": " + detail};
}

[[noreturn]] void syntaxError(std::string_view text, size_t offset, const std::string& detail) {
  fail(ErrorKind::kSyntax, "syntax error", text, offset, detail);
}

bool isIdentifierStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Digits beyond the 64-bit range still index past every array; clamp them.
int64_t clampedNumber(std::string_view digits, bool negative) {
  constexpr int64_t kLimit = int64_t{1} << 62;
  int64_t value = 0;
  auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  (void)ptr;
  if (ec != std::errc() || value > kLimit) value = kLimit;
  return negative ? -value : value;
}

class Lexer {
 public:
  Lexer(std::string_view text, std::vector<json::Value>& literals) : text_(text), literals_(literals) {}

  // Each pass skips blanks and scans one token. The list always ends with exactly one kEof token
  // whose begin and end equal the text size, which the Parser's current() and lookahead() rely on.
  // Any scan error throws, so a partial list is never returned.
  std::vector<Token> Run() {
    std::vector<Token> tokens;
    while (true) {
      while (pos_ < text_.size() && isBlank(text_[pos_])) ++pos_;
      Token t;
      t.begin = pos_;
      if (pos_ >= text_.size()) {
        t.begin = t.end = text_.size();
        tokens.push_back(std::move(t));
        return tokens;
      }
      scan(t);
      t.end = pos_;
      tokens.push_back(std::move(t));
    }
  }

 private:
  static bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

  // Consumes two characters when the following one is c, otherwise only the current one. This is
  // how || is told from |, && from &, and so on.
  bool next(char c) {
    if (pos_ + 1 < text_.size() && text_[pos_ + 1] == c) {
      pos_ += 2;
      return true;
    }
    ++pos_;
    return false;
  }

  void scan(Token& t) {
    const char c = text_[pos_];
    switch (c) {
      case '.': t.type = Tok::kDot; ++pos_; return;
      case '*': t.type = Tok::kStar; ++pos_; return;
      case ']': t.type = Tok::kRbracket; ++pos_; return;
      case ',': t.type = Tok::kComma; ++pos_; return;
      case ':': t.type = Tok::kColon; ++pos_; return;
      case '@': t.type = Tok::kCurrent; ++pos_; return;
      case '(': t.type = Tok::kLparen; ++pos_; return;
      case ')': t.type = Tok::kRparen; ++pos_; return;
      case '{': t.type = Tok::kLbrace; ++pos_; return;
      case '}': t.type = Tok::kRbrace; ++pos_; return;
      // [] and [? are single tokens only when written without a space; "[ ]" becomes two tokens
      // and fails later as an empty multi-select list.
      case '[':
        if (pos_ + 1 < text_.size() && text_[pos_ + 1] == ']') {
          t.type = Tok::kFlatten, pos_ += 2;
        } else if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '?') {
          t.type = Tok::kFilter, pos_ += 2;
        } else {
          t.type = Tok::kLbracket, ++pos_;
        }
        return;
      case '|': t.type = next('|') ? Tok::kOr : Tok::kPipe; return;
      case '&': t.type = next('&') ? Tok::kAnd : Tok::kExpressionRef; return;
      case '!': t.type = next('=') ? Tok::kNe : Tok::kNot; return;
      case '<': t.type = next('=') ? Tok::kLe : Tok::kLt; return;
      case '>': t.type = next('=') ? Tok::kGe : Tok::kGt; return;
      // A single '=' has no meaning on its own, so it is rejected here rather than left to the
      // parser.
      case '=':
        if (!next('=')) syntaxError(text_, t.begin, "'=' is not an operator (use '==')");
        t.type = Tok::kEq;
        return;
      case '"': quotedIdentifier(t); return;
      case '\'': rawString(t); return;
      case '`': jsonLiteral(t); return;
      default: break;
    }
    // Unquoted identifiers are ASCII only: a letter or underscore, then letters, digits or
    // underscores. Any other byte outside quotes, including non-ASCII text, ends in the error
    // below.
    if (isIdentifierStart(c)) {
      const size_t start = pos_;
      while (pos_ < text_.size() && (isIdentifierStart(text_[pos_]) || isDigit(text_[pos_]))) ++pos_;
      t.type = Tok::kUnquotedIdentifier;
      t.text = std::string(text_.substr(start, pos_ - start));
      return;
    }
    // A '-' starts a number only when a digit follows directly, so "-5" is a number but "- 5" is
    // an error.
    if (isDigit(c) || (c == '-' && pos_ + 1 < text_.size() && isDigit(text_[pos_ + 1]))) {
      const bool negative = c == '-';
      if (negative) ++pos_;
      const size_t start = pos_;
      while (pos_ < text_.size() && isDigit(text_[pos_])) ++pos_;
      t.type = Tok::kNumber;
      t.number = clampedNumber(text_.substr(start, pos_ - start), negative);
      return;
    }
    syntaxError(text_, pos_, "unexpected character " + quoteCharacter());
  }

  // For a UTF-8 lead byte (0xC0 and up), takes it plus the continuation bytes after it, four bytes
  // at most, so the message shows a whole character. Control bytes and DEL are shown as a code,
  // for example byte 0x01 as U+0001, rather than raw.
  std::string quoteCharacter() const {
    size_t len = 1;
    const auto lead = static_cast<unsigned char>(text_[pos_]);
    if (lead >= 0xC0) {
      while (pos_ + len < text_.size() && (static_cast<unsigned char>(text_[pos_ + len]) & 0xC0) == 0x80 &&
             len < 4) {
        ++len;
      }
    }
    if (lead < 0x20 || lead == 0x7F) {
      char buf[8];
      snprintf(buf, sizeof buf, "U+%04X", lead);
      return buf;
    }
    return "'" + std::string(text_.substr(pos_, len)) + "'";
  }

  // Text up to the closing delimiter, skipping backslash escapes; pos_ ends
  // after the delimiter.
  std::string_view delimited(char delimiter, const char* what) {
    // A backslash makes the next character be skipped, so an escaped delimiter does not end the
    // body. The returned view excludes both delimiters and keeps the escapes for the caller to
    // handle. A trailing backslash steps past the end and is reported as unterminated at the
    // opening delimiter's column.
    const size_t open = pos_++;
    const size_t start = pos_;
    while (pos_ < text_.size() && text_[pos_] != delimiter) {
      pos_ += text_[pos_] == '\\' ? 2 : 1;
    }
    if (pos_ >= text_.size()) syntaxError(text_, open, std::string("unterminated ") + what);
    return text_.substr(start, pos_++ - start);
  }

  void quotedIdentifier(Token& t) {
    const size_t open = pos_;
    const std::string_view body = delimited('"', "quoted identifier");
    Result<json::Value> v = json::Parse("\"" + std::string(body) + "\"");
    if (!v.ok()) syntaxError(text_, open, "invalid quoted identifier: " + v.error().text);
    t.type = Tok::kQuotedIdentifier;
    t.text = v->AsString();
  }

  // '...': \' stands for a quote; every other backslash stays as it is, a
  // doubled one too (though it cannot end the string).
  void rawString(Token& t) {
    const std::string_view body = delimited('\'', "raw string");
    std::string s;
    s.reserve(body.size());
    for (size_t i = 0; i < body.size(); ++i) {
      // Only a backslash directly before a quote is dropped: 'it\'s' yields it's, while 'a\\b'
      // keeps both backslashes.
      if (body[i] == '\\' && i + 1 < body.size() && body[i + 1] == '\'') ++i;
      s += body[i];
    }
    t.type = Tok::kLiteral;
    t.literal = addLiteral(json::Value::String(std::move(s)));
  }

  // `json`: \` stands for a backtick; the rest is JSON text.
  void jsonLiteral(Token& t) {
    const size_t open = pos_;
    const std::string_view body = delimited('`', "JSON literal");
    std::string s;
    s.reserve(body.size());
    for (size_t i = 0; i < body.size(); ++i) {
      // Only a backslash before a backtick is dropped; everything else must then parse as JSON on
      // its own.
      if (body[i] == '\\' && i + 1 < body.size() && body[i + 1] == '`') ++i;
      s += body[i];
    }
    Result<json::Value> v = json::Parse(s);
    if (!v.ok()) syntaxError(text_, open, "invalid JSON literal: " + v.error().text);
    t.type = Tok::kLiteral;
    t.literal = addLiteral(std::move(*v));
  }

  // Returns the literal's index in the program's literals; the token, and later its Literal node,
  // carry that index instead of the value.
  int addLiteral(json::Value v) {
    literals_.push_back(std::move(v));
    return static_cast<int>(literals_.size() - 1);
  }

  std::string_view text_;
  std::vector<json::Value>& literals_;
  size_t pos_ = 0;
};

class Parser {
 public:
  Parser(std::string_view text, Program& program, std::vector<Token> tokens)
      : text_(text), program_(program), tokens_(std::move(tokens)) {}

  // After the top-level expression only the end token may remain: "a b" fails at b.
  int Run() {
    const int root = expression(0);
    if (current().type != Tok::kEof) unexpected();
    return root;
  }

 private:
  const Token& current() const { return tokens_[pos_]; }
  // Clamped to the last token, the end token, so peeking never reads past the vector.
  const Token& lookahead(size_t n) const { return tokens_[std::min(pos_ + n, tokens_.size() - 1)]; }
  // Never moves past the end token, so current() keeps returning kEof once the input is used up.
  void advance() {
    if (pos_ + 1 < tokens_.size()) ++pos_;
  }

  [[noreturn]] void unexpected() const { unexpected(current()); }

  [[noreturn]] void unexpected(const Token& t) const {
    if (t.type == Tok::kEof) syntaxError(text_, t.begin, "unexpected end of expression");
    syntaxError(text_, t.begin, "unexpected '" + std::string(text_.substr(t.begin, t.end - t.begin)) + "'");
  }

  [[noreturn]] void tooDeep(size_t offset) const {
    fail(ErrorKind::kTooDeep, "expression nested too deeply", text_, offset,
         "more than " + std::to_string(kMaxDepth) + " levels");
  }

  void match(Tok type) {
    if (current().type != type) unexpected();
    advance();
  }

  // The returned reference points into program_.nodes and is invalidated by any later add, since
  // push_back may reallocate; callers copy what they need first.
  Node& node(int i) { return program_.nodes[static_cast<size_t>(i)]; }

  // A node's height is the largest child height plus one, except a chain's first child, which adds
  // nothing. So a.b.c.d stays one level above its fields however long it grows, while f(g(h(x)))
  // gains a level per call. Exceeding kMaxDepth throws at the node's offset.
  int add(Node n) {
    // A chain (a.b.c, a[0][1], a | b) is evaluated link after link, not
    // nested: its left side adds no depth.
    const bool chain =
        n.type == NodeType::kSubexpression || n.type == NodeType::kIndexExpression || n.type == NodeType::kPipe;
    for (size_t i = 0; i < n.children.size(); ++i) {
      const int below = node(n.children[i]).height;
      n.height = std::max(n.height, chain && i == 0 ? below : below + 1);
    }
    if (n.height > kMaxDepth) tooDeep(n.offset);
    program_.nodes.push_back(std::move(n));
    return static_cast<int>(program_.nodes.size() - 1);
  }

  int add(NodeType type, size_t offset, std::vector<int> children = {}) {
    Node n;
    n.type = type;
    n.offset = offset;
    n.children = std::move(children);
    return add(std::move(n));
  }

  // Parses one operand with nud, then keeps applying led while the next token binds tighter than
  // bp. For a.b.c, the right side of each dot is parsed at 40, which stops at the next dot (40 <
  // 40 is false); the chain therefore groups left to right as (a.b).c. depth_ bounds the recursion
  // itself, independent of node height.
  int expression(int bp) {
    if (++depth_ > kMaxDepth) tooDeep(current().begin);
    const Token token = current();
    advance();
    int left = nud(token);
    while (bp < bindingPower(current().type)) {
      const Token t = current();
      advance();
      left = led(t, left);
    }
    --depth_;
    return left;
  }

  int nud(const Token& t) {
    switch (t.type) {
      case Tok::kLiteral: {
        Node n;
        n.type = NodeType::kLiteral;
        n.offset = t.begin;
        n.literal = t.literal;
        return add(std::move(n));
      }
      case Tok::kUnquotedIdentifier:
      case Tok::kQuotedIdentifier: {
        // A quoted name followed by '(' is rejected here; an unquoted name becomes a Field that
        // led turns into a call when '(' follows.
        if (t.type == Tok::kQuotedIdentifier && current().type == Tok::kLparen) {
          syntaxError(text_, t.begin, "a function name cannot be quoted");
        }
        Node n;
        n.type = NodeType::kField;
        n.offset = t.begin;
        n.name = t.text;
        return add(std::move(n));
      }
      // A leading * projects over the values of the current node.
      case Tok::kStar: {
        const int left = add(NodeType::kCurrent, t.begin);
        const int right = current().type == Tok::kRbracket ? add(NodeType::kCurrent, t.begin)
                                                             : projectionRhs(bindingPower(Tok::kStar));
        return add(NodeType::kValueProjection, t.begin, {left, right});
      }
      case Tok::kFilter:
        return filter(t, add(NodeType::kCurrent, t.begin));
      case Tok::kLbrace:
        return multiSelectHash(t);
      // Parentheses only group; they produce no node of their own.
      case Tok::kLparen: {
        const int inner = expression(0);
        match(Tok::kRparen);
        return inner;
      }
      // A leading [] flattens the current node, then projects the rest of the expression over the
      // result.
      case Tok::kFlatten: {
        const int left = add(NodeType::kFlatten, t.begin, {add(NodeType::kCurrent, t.begin)});
        const int right = projectionRhs(bindingPower(Tok::kFlatten));
        return add(NodeType::kProjection, t.begin, {left, right});
      }
      case Tok::kNot: {
        // Parsing the operand at 45, above dot's 40, makes !a.b mean (!a).b and !a == b compare !a
        // with b.
        const int operand = expression(bindingPower(Tok::kNot));
        return add(NodeType::kNot, t.begin, {operand});
      }
      case Tok::kLbracket: {
        // [0], [-1] and [:2] at the start apply to the current node.
        if (current().type == Tok::kNumber || current().type == Tok::kColon) {
          return projectIfSlice(add(NodeType::kCurrent, t.begin), indexExpression(t));
        }
        if (current().type == Tok::kStar && lookahead(1).type == Tok::kRbracket) {
          advance();
          advance();
          const int right = projectionRhs(bindingPower(Tok::kStar));
          return add(NodeType::kProjection, t.begin, {add(NodeType::kCurrent, t.begin), right});
        }
        // Anything else after a bare '[' is a multi-select list such as [a, b].
        return multiSelectList(t);
      }
      case Tok::kCurrent:
        return add(NodeType::kCurrent, t.begin);
      case Tok::kExpressionRef:
        // & reaches nud only when it is not directly at the start of a function argument, which
        // function() handles itself.
        syntaxError(text_, t.begin, "'&' is allowed only before a function argument");
      default:
        unexpected(t);
    }
  }

  int led(const Token& t, int left) {
    switch (t.type) {
      case Tok::kDot: {
        // a.* becomes a value projection over a's values; any other right side goes through
        // dotRhs.
        if (current().type == Tok::kStar) {
          advance();
          const int right = projectionRhs(bindingPower(Tok::kDot));
          return add(NodeType::kValueProjection, t.begin, {left, right});
        }
        const int right = dotRhs(bindingPower(Tok::kDot));
        return add(NodeType::kSubexpression, t.begin, {left, right});
      }
      case Tok::kPipe:
      case Tok::kOr:
      case Tok::kAnd: {
        // The right side is parsed at the operator's own power, so a || b || c groups as (a || b)
        // || c.
        const int right = expression(bindingPower(t.type));
        const NodeType type = t.type == Tok::kPipe ? NodeType::kPipe
                              : t.type == Tok::kOr ? NodeType::kOr
                                                   : NodeType::kAnd;
        return add(type, t.begin, {left, right});
      }
      case Tok::kLparen:
        return function(t, left);
      case Tok::kFilter:
        return filter(t, left);
      case Tok::kFlatten: {
        const int flat = add(NodeType::kFlatten, t.begin, {left});
        const int right = projectionRhs(bindingPower(Tok::kFlatten));
        return add(NodeType::kProjection, t.begin, {flat, right});
      }
      case Tok::kEq: case Tok::kNe: case Tok::kLt: case Tok::kLe: case Tok::kGt: case Tok::kGe: {
        // Comparisons also group left to right: a < b < c compares the result of a < b with c.
        const int right = expression(bindingPower(t.type));
        Node n;
        n.type = NodeType::kComparison;
        n.offset = t.begin;
        n.children = {left, right};
        n.comparator = t.type == Tok::kEq   ? Comparator::kEq
                       : t.type == Tok::kNe ? Comparator::kNe
                       : t.type == Tok::kLt ? Comparator::kLt
                       : t.type == Tok::kLe ? Comparator::kLe
                       : t.type == Tok::kGt ? Comparator::kGt
                                            : Comparator::kGe;
        return add(std::move(n));
      }
      // After an operand, brackets may only hold an index, a slice or *. a[b, c] fails at
      // match(kStar); a multi-select list there needs a.[b, c].
      case Tok::kLbracket: {
        if (current().type == Tok::kNumber || current().type == Tok::kColon) {
          return projectIfSlice(left, indexExpression(t));
        }
        match(Tok::kStar);
        match(Tok::kRbracket);
        const int right = projectionRhs(bindingPower(Tok::kStar));
        return add(NodeType::kProjection, t.begin, {left, right});
      }
      default:
        unexpected(t);
    }
  }

  // The callee must be a plain Field. A left side such as a.b followed by '(' is an error.
  int function(const Token& open, int nameNode) {
    const Node& callee = node(nameNode);
    if (callee.type != NodeType::kField) {
      syntaxError(text_, open.begin, "'(' must follow a function name");
    }
    // Copied before the arguments are parsed, because parsing them adds nodes and can invalidate
    // callee.
    const std::string name = callee.name;
    const size_t offset = callee.offset;
    std::vector<int> args;
    while (current().type != Tok::kRparen) {
      // A comma is required between arguments but not before the first, so f(a,) fails when
      // expression(0) meets ')'.
      if (!args.empty()) match(Tok::kComma);
      if (current().type == Tok::kExpressionRef) {
        const size_t at = current().begin;
        advance();
        args.push_back(add(NodeType::kExpressionRef, at, {expression(0)}));
      } else {
        args.push_back(expression(0));
      }
    }
    match(Tok::kRparen);
    // The name is resolved only after the arguments parse, so syntax errors inside them are
    // reported first. Unknown-name and arity errors point at the name's column.
    const int id = FindFunction(name);
    if (id < 0) fail(ErrorKind::kUnknownFunction, "unknown function", text_, offset, name + "()");
    const FunctionInfo& info = GetFunction(id);
    const int count = static_cast<int>(args.size());
    // A negative maxArgs means no upper limit. The message reads, for example, "at least 1
    // argument" for 1 and no limit, or "2 arguments" for exactly 2.
    if (count < info.minArgs || (info.maxArgs >= 0 && count > info.maxArgs)) {
      std::string expected = std::to_string(info.minArgs);
      if (info.maxArgs < 0) expected = "at least " + expected;
      expected += info.minArgs == 1 && info.maxArgs == 1 ? " argument" : " arguments";
      if (info.maxArgs < 0 && info.minArgs == 1) expected = "at least 1 argument";
      fail(ErrorKind::kInvalidArity, "wrong number of arguments", text_, offset,
           name + "() takes " + expected + ", got " + std::to_string(count));
    }
    Node n;
    n.type = NodeType::kFunction;
    n.offset = offset;
    n.name = name;
    n.function = id;
    n.children = std::move(args);
    return add(std::move(n));
  }

  // The children are stored in the order left, right, condition.
  int filter(const Token& t, int left) {
    const int condition = expression(0);
    match(Tok::kRbracket);
    const int right = current().type == Tok::kFlatten ? add(NodeType::kCurrent, t.begin)
                                                      : projectionRhs(bindingPower(Tok::kFilter));
    return add(NodeType::kFilterProjection, t.begin, {left, right, condition});
  }

  // A token binding below kProjectionStop (end, ], comma, pipe, ||, &&, comparisons, []) ends the
  // projection with the identity as its right side. A bracket or filter continues it through
  // expression, and a dot through dotRhs. Anything else directly after a projection, as in a[*]b,
  // is an error.
  int projectionRhs(int bp) {
    const Tok type = current().type;
    if (bindingPower(type) < kProjectionStop) return add(NodeType::kCurrent, current().begin);
    if (type == Tok::kLbracket || type == Tok::kFilter) return expression(bp);
    if (type == Tok::kDot) {
      advance();
      return dotRhs(bp);
    }
    unexpected();
  }

  // After a dot, an identifier or * goes through expression at the given power, while [ and {
  // start a multi-select list or hash, as in a.[b, c] or a.{x: b}.
  int dotRhs(int bp) {
    const Token t = current();
    switch (t.type) {
      case Tok::kQuotedIdentifier:
      case Tok::kUnquotedIdentifier:
      case Tok::kStar:
        return expression(bp);
      case Tok::kLbracket:
        advance();
        return multiSelectList(t);
      case Tok::kLbrace:
        advance();
        return multiSelectHash(t);
      default:
        unexpected();
    }
  }

  // After '[' when a number or ':' follows: an index or a slice.
  int indexExpression(const Token& open) {
    // It is a slice when ':' comes now or right after one number, as in [:2] or [2:].
    if (current().type == Tok::kColon || lookahead(1).type == Tok::kColon) return slice(open);
    Node n;
    n.type = NodeType::kIndex;
    n.offset = open.begin;
    n.index = current().number;
    match(Tok::kNumber);
    match(Tok::kRbracket);
    return add(std::move(n));
  }

  // parts holds start, stop and step. Each ':' moves to the next part and each number fills the
  // current one: [8:2:-2] gives 8, 2, -2, and [::-1] leaves start and stop empty with step -1. A
  // third colon, or two numbers in one part, is an error.
  int slice(const Token& open) {
    std::optional<int64_t> parts[3];
    int part = 0;
    size_t stepOffset = open.begin;
    while (current().type != Tok::kRbracket) {
      if (current().type == Tok::kColon) {
        if (++part == 3) unexpected();
        advance();
      } else if (current().type == Tok::kNumber) {
        if (parts[part]) unexpected();
        if (part == 2) stepOffset = current().begin;
        parts[part] = current().number;
        advance();
      } else {
        unexpected();
      }
    }
    match(Tok::kRbracket);
    // A zero step is rejected while parsing, at the step's column, with kind kInvalidValue rather
    // than a syntax error.
    if (parts[2] && *parts[2] == 0) {
      fail(ErrorKind::kInvalidValue, "invalid value", text_, stepOffset, "slice step cannot be 0");
    }
    Node n;
    n.type = NodeType::kSlice;
    n.offset = open.begin;
    n.start = parts[0];
    n.stop = parts[1];
    n.step = parts[2];
    return add(std::move(n));
  }

  // Both an index and a slice are wrapped in an IndexExpression. Only a slice also starts a
  // projection, so a[1:3].b takes b from each element while a[1].b takes b from one. isSlice and
  // offset are read before add, which can invalidate node references.
  int projectIfSlice(int left, int right) {
    const bool isSlice = node(right).type == NodeType::kSlice;
    const size_t offset = node(right).offset;
    const int indexed = add(NodeType::kIndexExpression, offset, {left, right});
    if (!isSlice) return indexed;
    const int rhs = projectionRhs(bindingPower(Tok::kStar));
    return add(NodeType::kProjection, offset, {indexed, rhs});
  }

  // A list always has at least one item. [] never reaches here because the lexer makes it a
  // flatten, and a trailing comma fails in expression(0).
  int multiSelectList(const Token& open) {
    std::vector<int> items;
    while (true) {
      items.push_back(expression(0));
      if (current().type == Tok::kRbracket) break;
      match(Tok::kComma);
    }
    match(Tok::kRbracket);
    return add(NodeType::kMultiSelectList, open.begin, std::move(items));
  }

  // keys[i] names children[i]; repeated keys are kept as written. {} fails because a key is
  // required.
  int multiSelectHash(const Token& open) {
    Node n;
    n.type = NodeType::kMultiSelectHash;
    n.offset = open.begin;
    while (true) {
      const Token key = current();
      if (key.type != Tok::kQuotedIdentifier && key.type != Tok::kUnquotedIdentifier) unexpected();
      advance();
      match(Tok::kColon);
      n.keys.push_back(key.text);
      n.children.push_back(expression(0));
      if (current().type == Tok::kComma) {
        advance();
      } else {
        match(Tok::kRbrace);
        break;
      }
    }
    return add(std::move(n));
  }

  std::string_view text_;
  Program& program_;
  std::vector<Token> tokens_;
  size_t pos_ = 0;
  int depth_ = 0;
};

}  // namespace

// The whole text is lexed before parsing begins, so a bad character anywhere wins over grammar
// errors earlier in the text. In "a b =" the error is the lone '=' at column 5, not the stray b.
// The program keeps its own copy of the text, and root is the index of the top node.
Program ParseProgram(std::string_view text) {
  Program program;
  program.text = std::string(text);
  std::vector<Token> tokens = Lexer(text, program.literals).Run();
  program.root = Parser(text, program, std::move(tokens)).Run();
  return program;
}

}  // namespace tarvo::jmespath::detail
