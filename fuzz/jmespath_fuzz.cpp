// Compiles the first line as a JMESPath expression and searches the rest
// (JSON text; a fixed document when it is not JSON). Beyond not crashing,
// hanging or exhausting memory, a result must print as JSON that reads back.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "jmespath/Jmespath.h"
#include "json/Json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tarvo;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t newline = input.find('\n');
  const std::string_view expression = input.substr(0, newline);
  const std::string_view document = newline == std::string_view::npos ? "" : input.substr(newline + 1);

  Result<jmespath::Expression> compiled = jmespath::Compile(expression);
  if (!compiled.ok()) {
    if (compiled.error().text.empty()) abort();
    return 0;
  }
  static const json::Value fallback = json::Parse(
      R"({"a": [1, -2.5, "x", null, true, {"b": [[1, 2], [3]], "c": "✓"}], "n": 18446744073709551617,)"
      R"( "o": {"k": "v", "l": [{"m": 1}, {"m": "2"}]}, "s": ["b", "a"], "e": {}, "z": []})")
      .value();
  Result<json::Value> parsed = json::Parse(document);
  const json::Value& value = parsed.ok() ? *parsed : fallback;
  Result<json::Value> result = jmespath::Search(*compiled, value);
  if (!result.ok()) {
    if (result.error().text.empty()) abort();
    return 0;
  }
  (void)jmespath::IsTruthy(*result);
  if (!json::Parse(json::WriteCompactSorted(*result)).ok()) abort();
  return 0;
}
