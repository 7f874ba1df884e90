// Decodes arbitrary text as products.json, both through the fast scanner
// and through the JSON parser: a text the scanner accepts must decode to the
// same records either way. Then decodes it as an API file and runs what the
// dispatcher and help do with an API: method, protocol, the flattened
// parameter walk, the required check and the listing sort.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/Api.h"
#include "catalogue/Decode.h"
#include "catalogue/ProductScan.h"
#include "json/Json.h"

namespace {

using tarvo::catalogue::Product;

// The scanner's lists come sorted (the repository sorts every list anyway).
std::vector<std::string> sortedNames(const Product& p) {
  std::vector<std::string> names = p.ApiNames.Names();
  std::sort(names.begin(), names.end());
  return names;
}

bool sameProduct(const Product& a, const Product& b) {
  return a.Code == b.Code && a.Domain == b.Domain && a.Catalog1 == b.Catalog1 && a.Catalog2 == b.Catalog2 &&
         a.Name == b.Name && a.LocationServiceCode == b.LocationServiceCode &&
         a.RegionalEndpoints == b.RegionalEndpoints && a.GlobalEndpoint == b.GlobalEndpoint &&
         a.RegionalEndpointPattern == b.RegionalEndpointPattern && a.ApiStyle == b.ApiStyle &&
         sortedNames(a) == sortedNames(b);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tarvo::catalogue;
  const auto text = std::make_shared<const std::string>(reinterpret_cast<const char*>(data), size);
  ProductSet scanned;
  const bool accepted = ScanProductSet(*text, text, scanned);
  auto parsed = tarvo::json::Parse(*text);
  if (!parsed.ok()) {
    if (accepted) abort();
    return 0;
  }

  ProductSet products;
  tarvo::Status productStatus = DecodeProductSet(*parsed, products);
  if (!productStatus.ok() && productStatus.error().text.rfind("json: cannot unmarshal ", 0) != 0) abort();
  if (accepted) {
    if (!productStatus.ok() || scanned.Products.size() != products.Products.size()) abort();
    for (size_t i = 0; i < products.Products.size(); ++i) {
      if (!sameProduct(scanned.Products[i], products.Products[i])) abort();
    }
  }

  Api api;
  tarvo::Status apiStatus = DecodeApi(*parsed, api);
  if (!apiStatus.ok()) {
    if (apiStatus.error().text.rfind("json: cannot unmarshal ", 0) != 0) abort();
    return 0;
  }
  const std::string method = api.GetMethod();
  if (method != "GET" && method != "POST") abort();
  const std::string protocol = api.GetProtocol();
  if (protocol != "http" && protocol != "https") abort();
  api.ForeachParameters([](const std::string&, const Parameter&) {});
  tarvo::Status required = api.CheckRequiredParameters([](const std::string& name) { return name.size() % 2 == 0; });
  (void)required;
  SortParameters(api.Parameters);
  for (size_t i = 1; i < api.Parameters.size(); ++i) {
    if (ParameterLess(api.Parameters[i], api.Parameters[i - 1])) abort();
  }
  return 0;
}
