#include "catalogue/Product.h"

#include <algorithm>
#include <cstring>

#include "base/Strings.h"

namespace tarvo::catalogue {

std::string Product::GetLowerCode() const { return ToLower(Code); }

ApiNameList ApiNameList::FromJsonArray(std::shared_ptr<const std::string> text, std::size_t begin,
                                       std::size_t end) {
  ApiNameList list;
  list.text_ = std::move(text);
  list.begin_ = begin;
  list.end_ = end;
  return list;
}

void ApiNameList::materialize() const {
  // Without escapes, each name is exactly the bytes between a pair of quotes.
  const char* p = text_->data() + begin_;
  const char* const stop = text_->data() + end_;
  names_.clear();
  while (const char* open = static_cast<const char*>(std::memchr(p, '"', stop - p))) {
    const char* close = static_cast<const char*>(std::memchr(open + 1, '"', stop - open - 1));
    if (close == nullptr) break;
    names_.emplace_back(open + 1, close);
    p = close + 1;
  }
  std::sort(names_.begin(), names_.end());
  text_.reset();
}

void ApiNameList::Sort() {
  if (text_) return;  // sorted when cut out
  std::sort(names_.begin(), names_.end());
}

}  // namespace tarvo::catalogue
