// Decodes arbitrary JSON as products.json and as an API file, then runs
// what the dispatcher and help do with a decoded API: method, protocol, the
// flattened parameter walk, the required check and the listing sort.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "catalogue/Api.h"
#include "catalogue/Decode.h"
#include "json/Json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tarvo::catalogue;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto parsed = tarvo::json::Parse(text);
  if (!parsed.ok()) return 0;

  ProductSet products;
  tarvo::Status productStatus = DecodeProductSet(*parsed, products);
  if (!productStatus.ok() && productStatus.error().text.rfind("json: cannot unmarshal ", 0) != 0) abort();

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
