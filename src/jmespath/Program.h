#pragma once

// The compiled form of an expression: a flat array of nodes that refer to
// each other by index, so no part of it is freed or walked by recursion
// deeper than the parser allowed.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "jmespath/Jmespath.h"
#include "json/Json.h"

namespace tarvo::jmespath::detail {

// Nesting beyond this is refused; it bounds the recursion of both the
// parser and the evaluator.
inline constexpr int kMaxDepth = 400;

enum class NodeType {
  kCurrent,           // @
  kField,             // name
  kSubexpression,     // left.right
  kIndex,             // [n], applied to the current node
  kSlice,             // [a:b:c], applied to the current node
  kIndexExpression,   // left[...]: right applied to left's value
  kProjection,        // left[*] / left[a:b] / left[] then right per element
  kValueProjection,   // left.* then right per member value
  kFilterProjection,  // left[?cond] then right per kept element
  kFlatten,           // one level of nested arrays merged
  kMultiSelectList,   // [a, b]
  kMultiSelectHash,   // {k: a, l: b}
  kLiteral,           // `json` or 'raw'
  kPipe,
  kOr,
  kAnd,
  kNot,
  kComparison,
  kFunction,
  kExpressionRef,     // &expr, only as a function argument
};

enum class Comparator { kEq, kNe, kLt, kLe, kGt, kGe };

struct Node {
  NodeType type = NodeType::kCurrent;
  size_t offset = 0;  // byte offset of the token that made the node
  int height = 1;
  std::string name;                // field or function name
  std::vector<int> children;       // left/right, arguments, selections
  std::vector<std::string> keys;   // multi-select hash keys, one per child
  int64_t index = 0;
  std::optional<int64_t> start, stop, step;
  Comparator comparator = Comparator::kEq;
  int literal = -1;                // into Program::literals
  int function = -1;               // into the built-in table
};

struct Program {
  std::string text;
  std::vector<Node> nodes;
  std::vector<json::Value> literals;
  int root = -1;
};

// An error travelling inside the module; Compile and Search turn it into an
// Error value, so no exception leaves.
struct Failure {
  ErrorKind kind;
  std::string message;
};

// The built-in functions. Arity is checked when compiling; argument types
// when the function runs.
struct FunctionInfo {
  std::string_view name;
  int minArgs;
  int maxArgs;  // -1: any number from minArgs
};
// The index of the named function, or -1.
int FindFunction(std::string_view name);
const FunctionInfo& GetFunction(int id);

Program ParseProgram(std::string_view text);  // throws Failure

}  // namespace tarvo::jmespath::detail
