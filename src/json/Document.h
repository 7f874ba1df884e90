#pragma once

// A JSON text kept as it came, with an index of where each array and object
// ends. Printing a reply from it builds no tree of values, so a large reply
// costs little more memory than its own bytes, and strings that need no
// decoding are copied straight from the text.

#include <cstdint>
#include <iosfwd>
#include <string>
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

 private:
  Document(std::string text, std::vector<IndexEntry> index, uint32_t root, Trailing trailing)
      : text_(std::move(text)), index_(std::move(index)), root_(root), trailing_(trailing) {}

  std::string text_;
  std::vector<IndexEntry> index_;
  uint32_t root_;  // offset of the value
  Trailing trailing_;
};

}  // namespace tarvo::json
