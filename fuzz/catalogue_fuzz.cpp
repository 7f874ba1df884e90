// Decodes arbitrary text as products.json and indexes it as the build does,
// then decodes it as an API file and runs what the dispatcher and help do
// with an API: method, protocol, the flattened parameter walk, the required
// check and the listing sort.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

#include "catalogue/Api.h"
#include "catalogue/Decode.h"
#include "catalogue/Index.h"
#include "json/Json.h"

namespace {

// products.json alone, as the build reads it.
class OneFileReader : public tarvo::catalogue::Reader {
 public:
  explicit OneFileReader(std::string_view text) : text_(text) {}
  tarvo::Result<std::string> ReadFrom(std::string_view path) const override {
    if (path != "products.json") return tarvo::Error::Plain("open api-meta/" + std::string(path));
    return std::string(text_);
  }

 private:
  std::string_view text_;
};

bool startsWith(const std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tarvo::catalogue;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  // Every table entry must lie inside the text, every list be sorted, and the
  // lookup orders hold each product once.
  const IndexData built = BuildIndex(OneFileReader(text));
  const Index index = built.View();
  auto inText = [&](IndexText t) { return t.offset <= built.text.size() && t.size <= built.text.size() - t.offset; };
  if (!inText(index.message)) abort();
  if (index.outcome == LoadOutcome::kFailed) {
    const std::string_view message = index.Text(index.message);
    if (!startsWith(message, "unmarshal json products.json failed ") && !startsWith(message, "Duplicated Name:")) {
      abort();
    }
  } else if (index.outcome != LoadOutcome::kLoaded) {
    abort();
  }
  std::map<std::string_view, int> codes;
  for (std::uint32_t i = 0; i < index.productCount; ++i) {
    const IndexProduct& p = index.products[i];
    if (!inText(p.code) || !inText(p.lowerCode)) abort();
    if (p.apiNames.first + p.apiNames.count > built.names.size()) abort();
    for (std::uint32_t n = p.apiNames.first + 1; n < p.apiNames.first + p.apiNames.count; ++n) {
      if (index.Text(index.names[n]) < index.Text(index.names[n - 1])) abort();
    }
    if (!codes.emplace(index.Text(p.lowerCode), 0).second) abort();
  }
  for (std::uint32_t i = 1; i < index.productCount; ++i) {
    if (index.Text(index.products[index.byLowerCode[i]].lowerCode) <=
        index.Text(index.products[index.byLowerCode[i - 1]].lowerCode)) {
      abort();
    }
  }

  auto parsed = tarvo::json::Parse(text);
  if (!parsed.ok()) return 0;
  Api api;
  tarvo::Status apiStatus = DecodeApi(*parsed, api);
  if (!apiStatus.ok()) {
    if (!startsWith(apiStatus.error().text, "json: cannot unmarshal ")) abort();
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
