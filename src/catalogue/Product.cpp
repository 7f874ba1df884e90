#include "catalogue/Product.h"

#include <algorithm>
#include <cstring>

#include "base/Strings.h"

namespace tarvo::catalogue {

std::string Product::GetLowerCode() const { return ToLower(Code); }

ApiNameList ApiNameList::FromJsonArray(std::shared_ptr<const std::string> owner, std::string_view text) {
  ApiNameList list;
  list.pending_ = true;
  list.owner_ = std::move(owner);
  list.text_ = text;
  return list;
}

void ApiNameList::materialize() const {
  // Without escapes, each name is exactly the bytes between a pair of quotes.
  // Views sort faster than strings, which are then made once, in order.
  std::vector<std::string_view> views;
  const char* p = text_.data();
  const char* const stop = p + text_.size();
  while (const char* open = static_cast<const char*>(std::memchr(p, '"', stop - p))) {
    const char* close = static_cast<const char*>(std::memchr(open + 1, '"', stop - open - 1));
    if (close == nullptr) break;
    views.emplace_back(open + 1, close - open - 1);
    p = close + 1;
  }
  std::sort(views.begin(), views.end());
  names_.assign(views.begin(), views.end());
  pending_ = false;
  owner_.reset();
}

void ApiNameList::Sort() {
  if (pending_) return;  // sorted when cut out
  std::sort(names_.begin(), names_.end());
}

}  // namespace tarvo::catalogue
