/*
 * Looks up paths in a Tree's sorted entries by binary search, either as exact files or as
 * directory prefixes.
 */
#include "resource/Tree.h"

#include <string>

namespace tarvo::resource {

std::size_t Tree::lowerBound(std::string_view path) const {
  std::size_t lo = 0;
  std::size_t hi = count_;
  while (lo < hi) {
    std::size_t mid = lo + (hi - lo) / 2;
    if (PathAt(mid) < path) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo;
}

std::optional<std::string_view> Tree::Find(std::string_view path) const {
  std::size_t i = lowerBound(path);
  if (i == count_ || PathAt(i) != path) return std::nullopt;
  return std::string_view(blob_ + entries_[i].dataOffset, entries_[i].dataSize);
}

bool Tree::IsDirectory(std::string_view path) const {
  // The added slash keeps "widget" from matching "widget-x/Empty.json". Every file below "widget/"
  // sorts at or after the lower bound.
  std::string dir(path);
  dir += '/';
  std::size_t i = lowerBound(dir);
  return i < count_ && PathAt(i).starts_with(dir);
}

}  // namespace tarvo::resource
