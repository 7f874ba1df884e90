#pragma once

// JMESPath queries over tarvo's JSON values. An expression is compiled once
// (every fault the text alone shows is found then, with its column) and can
// be searched over any number of values. Numbers keep their text: a value
// passed through a query comes out with the digits it came in with.

#include <memory>
#include <string>
#include <string_view>

#include "base/Result.h"
#include "json/Document.h"
#include "json/Json.h"

namespace tarvo::jmespath {

namespace detail {
struct Program;
}

// A compiled expression; cheap to copy.
class Expression {
 public:
  explicit Expression(std::shared_ptr<const detail::Program> program) : program_(std::move(program)) {}
  const detail::Program& program() const { return *program_; }

 private:
  std::shared_ptr<const detail::Program> program_;
};

// What went wrong, for callers that react to the kind rather than the text.
enum class ErrorKind {
  kSyntax,           // "syntax error at column N: ..."
  kUnknownFunction,  // "unknown function at column N: name()"
  kInvalidArity,     // "wrong number of arguments at column N: ..."
  kInvalidValue,     // "invalid value at column N: ..." (a slice step of 0)
  kInvalidType,      // "invalid type for function name: ..." (found on the data)
  kTooLarge,         // "result too large: ..." (a query that multiplies its input)
  kTooDeep,          // "expression nested too deeply at column N: ..."

};

// Errors of the expression itself: syntax, an unknown function, a wrong
// number of arguments, a slice step of 0. The message counts the column from
// 1 in characters.
Result<Expression> Compile(std::string_view text);

// Applies the expression to data. Errors are those only the data shows: an
// argument of the wrong type, or a result far larger than the data (such
// queries are stopped before they exhaust memory).
Result<json::Value> Search(const Expression& expression, const json::Value& data);
// The same over a document's text: only what the query picks is made a
// value.
Result<json::Value> Search(const Expression& expression, const json::Document& data);
// The same, the result as compact JSON text: what a query picks out of a
// large document costs its text, not a tree of values.
Result<std::string> SearchText(const Expression& expression, const json::Document& data);
// The same for data the caller no longer needs: a result that is part of it
// is moved out, not copied.
Result<json::Value> Search(const Expression& expression, json::Value&& data);

// JMESPath truth: false, null, "", [] and {} are false; everything else,
// 0 included, is true.
bool IsTruthy(const json::Value& value);

// The kind of an error returned by Compile or Search.
ErrorKind KindOf(const Error& error);

}  // namespace tarvo::jmespath
