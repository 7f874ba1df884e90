#pragma once

// Record decoding from parsed JSON. Keys a record does not know are skipped,
// a missing key leaves its field empty, null leaves a scalar unchanged and
// empties a list or a map, a repeated key's later value wins, and a value of
// another JSON kind is an error such as
// "json: cannot unmarshal string into field parameters.required of type int64".

#include "base/Result.h"
#include "catalogue/Api.h"
#include "catalogue/Product.h"
#include "json/Json.h"

namespace tarvo::catalogue {

Status DecodeProductSet(const json::Value& v, ProductSet& out);
Status DecodeApi(const json::Value& v, Api& out);

}  // namespace tarvo::catalogue
