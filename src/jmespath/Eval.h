#pragma once

// The evaluator's view of values. Evaluation works on references: into the
// searched value, into the expression's literals, or into values the query
// built (kept in the context's arena until the search ends). Only the final
// result is copied out, so a query over a large reply copies what it picks,
// not what it walks through.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "jmespath/Program.h"
#include "json/Document.h"
#include "json/Json.h"

namespace tarvo::jmespath::detail {

struct Ref {
  // kText: a value in the searched document, read from its text as needed.
  enum class Tag : uint8_t { kJson, kList, kHash, kText };
  Tag tag = Tag::kJson;
  // A value inside the searched data (not a literal or a made value): the
  // only kind a search that owns the data may move out instead of copying.
  bool inData = false;
  // kText: the document's number of the first container at or after it.
  uint32_t entry = 0;
  // kJson: the value; kList, kHash: the made value; kText: its first byte.
  const void* p = nullptr;
};

using List = std::vector<Ref>;
// Keys are unique (a later value replaced an earlier one).
using Hash = std::vector<std::pair<std::string, Ref>>;

using Kind = json::Value::Kind;

// A search's state. While one lives, it is its thread's current context:
// the accessors below read a document's text through it.
class Context {
 public:
  Context(const Program& program, const json::Value& data);
  Context(const Program& program, const json::Document& data);
  ~Context();
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  Ref Eval(int node, Ref current);
  Ref Root() const;

  // Values made during the search.
  Ref MakeList(List items);
  Ref MakeHash(Hash members);
  Ref MakeValue(json::Value v);
  Ref MakeNumber(std::string text) { return MakeValue(json::Value::Number(std::move(text))); }
  Ref MakeString(std::string s);
  static Ref Null();
  static Ref Boolean(bool b);

  // Accounts for memory and work; throws a kTooLarge failure once a query
  // does far more than its input warrants.
  void Charge(size_t units);

  static Kind KindOf(Ref r);
  static bool IsNull(Ref r) { return KindOf(r) == Kind::kNull; }
  // A scalar of a document is made a value on first use here.
  static const json::Value& AsJson(Ref r);
  // The text of a number, and of a string, without making a value.
  static std::string_view NumberText(Ref r);
  static std::string_view StringOf(Ref r);
  // Array access; Size is 0 for anything else.
  static size_t Size(Ref r);
  static Ref Item(Ref r, size_t i);
  // The member named key of an object, else null.
  static Ref Field(Ref r, std::string_view key);
  // An object's members, each key once with its last value.
  static std::vector<std::pair<std::string_view, Ref>> Members(Ref r);
  static bool Truthy(Ref r);

  bool Equal(Ref a, Ref b);
  json::Value Materialize(Ref r);
  // Appends r as compact JSON text that reads back as the same value: a
  // document's value as it stands in its text.
  void AppendText(Ref r, std::string& out);

  const Program& program() const { return program_; }

 private:
  static Ref json(const json::Value& v, bool inData = false) { return Ref{Ref::Tag::kJson, inData, 0, &v}; }
  // The document's nodes and refs to them.
  static json::Document::Node nodeOf(Ref r);
  static Ref text(json::Document::Node n);
  // An array's elements, listed once for a long array so that indexing
  // it stays cheap.
  static const std::vector<json::Document::Node>* elements(Ref r);
  Ref slice(const Node& n, Ref current);
  Ref compare(const Node& n, Ref current);
  size_t weigh(const json::Value& v) const;
  json::Value copy(const json::Value& v);

  const Program& program_;
  const json::Value* data_ = nullptr;
  const json::Document* document_ = nullptr;
  Context* outer_;                   // the context current before this one
  std::deque<std::string> strings_;  // decoded strings of the document
  std::unordered_map<uint32_t, std::vector<json::Document::Node>> elements_;
  std::deque<List> lists_;
  std::deque<Hash> hashes_;
  std::deque<json::Value> values_;
  size_t used_ = 0;
  size_t budget_;
  bool weighed_ = false;
};

// Compares two number texts by value; integer texts exactly, whatever their
// size.
int CompareNumbers(const json::Value& a, const json::Value& b);
int CompareNumbers(std::string_view a, std::string_view b);

// Runs the built-in function of node n.
Ref CallFunction(Context& context, const Node& n, Ref current);

}  // namespace tarvo::jmespath::detail
