#pragma once

// A JSON text kept as it came, with an index of where each array and object
// ends. Printing a reply from it builds no tree of values, so a large reply
// costs little more memory than its own bytes, and strings that need no
// decoding are copied straight from the text.

#include <cstdint>
#include <deque>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/Result.h"
#include "json/Json.h"

namespace tarvo::json {

// One array or object, in the order they open: the offset of its closing
// bracket, and the number of the first container after it.
struct IndexEntry {
  uint32_t end = 0;
  uint32_t after = 0;
};

class Document {
 public:
  // Accepts exactly what Parse(text, trailing) accepts, with its errors.
  static Result<Document> Read(std::string text, Trailing trailing = Trailing::kReject);

  // The kind of the (first) value.
  Value::Kind kind() const;
  // The bytes WriteIndentedSorted(out, value) writes for the parsed value.
  void WriteIndentedSorted(std::ostream& out) const;
  // The tree, for the uses that walk one.
  Value ToValue() const;

  // Walking the text without building values. A node is a value in the
  // text: where it starts, and the number of the first container at or
  // after that place.
  struct Node {
    uint32_t at = 0;
    uint32_t entry = 0;
  };
  Node Root() const { return {root_, 0}; }
  Value::Kind KindOf(Node n) const;
  // The first element of an array, or the first member's key of an object
  // (a node on the key's string); nothing when it is empty.
  std::optional<Node> First(Node container) const;
  // The element or key after this one in its container; nothing at its end.
  std::optional<Node> Next(Node itemOrKey, bool inObject) const;
  // The value of the member whose key is at key.
  Node ValueOf(Node key) const;
  // A string's decoded text: a view into the text when nothing needs
  // decoding, else scratch holds it.
  std::string_view String(Node n, std::string& scratch) const;
  // The text of a number, or of true, false and null.
  std::string_view Token(Node n) const;
  // The value at n as a tree.
  Value ToValue(Node n) const;
  // The value at n as WriteCompactReply writes it.
  void WriteCompactReply(std::ostream& out, Node n) const;
  void AppendCompactReply(std::string& out, Node n) const;
  // An object's members in their order, repeats included; keys that had to
  // be decoded are kept in decoded.
  std::vector<std::pair<std::string_view, Node>> Members(Node object, std::deque<std::string>& decoded) const;
  // Where the text's bytes live: a node's first byte is text().data() + at.
  const std::string& text() const { return text_; }

 private:
  Document(std::string text, std::vector<IndexEntry> index, uint32_t root, Trailing trailing)
      : text_(std::move(text)), index_(std::move(index)), root_(root), trailing_(trailing) {}

  std::string text_;
  std::vector<IndexEntry> index_;
  uint32_t root_;  // offset of the value
  Trailing trailing_;
};

}  // namespace tarvo::json
