#include "catalogue/Product.h"

#include "base/Strings.h"

namespace tarvo::catalogue {

std::string Product::GetLowerCode() const { return ToLower(Code); }

}  // namespace tarvo::catalogue
