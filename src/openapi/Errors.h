#pragma once

#include <string>

#include "base/Result.h"
#include "catalogue/Product.h"
#include "catalogue/Repository.h"

namespace tarvo::openapi {

// A product code that names no product, with the product codes nearest to it.
Error NewInvalidProductError(const std::string& code, const catalogue::Repository& repo);
// An API name the product lacks, with the product's nearest API names.
Error NewInvalidApiError(const std::string& name, const catalogue::Product& product);

}  // namespace tarvo::openapi
