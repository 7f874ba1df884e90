#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tarvo::resource {

// One file of an embedded tree: its path and its bytes, both as offsets into
// the tree's blob. The layout is shared with the assembly that embed_tree.py
// generates.
struct Entry {
  std::uint32_t pathOffset;
  std::uint32_t pathSize;
  std::uint32_t dataOffset;
  std::uint32_t dataSize;
};

// A read-only file tree linked into the program. Entries are sorted by path
// bytes at build time, so a lookup is a binary search with nothing built at
// start-up.
class Tree {
 public:
  constexpr Tree(const char* blob, const Entry* entries, std::size_t count)
      : blob_(blob), entries_(entries), count_(count) {}

  // The bytes of the file at exactly this path ("api-meta/products.json").
  std::optional<std::string_view> Find(std::string_view path) const;
  // Whether some file lies below path + "/".
  bool IsDirectory(std::string_view path) const;
  std::size_t size() const { return count_; }
  std::string_view PathAt(std::size_t i) const {
    return {blob_ + entries_[i].pathOffset, entries_[i].pathSize};
  }

 private:
  std::size_t lowerBound(std::string_view path) const;

  const char* blob_;
  const Entry* entries_;
  std::size_t count_;
};

}  // namespace tarvo::resource
