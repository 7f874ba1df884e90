/*
 * Lower-cases a product's code and makes API name lists that point into an index's text until they
 * are first read.
 */
#include "catalogue/Product.h"

#include "base/Strings.h"
#include "catalogue/Index.h"

namespace tarvo::catalogue {

std::string Product::GetLowerCode() const { return ToLower(Code); }

ApiNameList ApiNameList::FromIndex(const char* text, const IndexText* spans, std::size_t count,
                                   std::shared_ptr<const void> owner) {
  ApiNameList list;
  list.text_ = text;
  list.spans_ = count == 0 ? nullptr : spans;
  list.count_ = count;
  list.owner_ = std::move(owner);
  return list;
}

// Once every span is copied, clearing spans_ makes Names() skip this call and lets the owner
// release the text.
void ApiNameList::materialize() const {
  names_.reserve(count_);
  for (std::size_t i = 0; i < count_; ++i) names_.emplace_back(text_ + spans_[i].offset, spans_[i].size);
  spans_ = nullptr;
  owner_.reset();
}

}  // namespace tarvo::catalogue
