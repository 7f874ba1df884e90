// Rewrites arbitrary bytes as a --body the way a JSON-body call does: decode,
// set Version and Action, write compact with sorted keys and HTML escapes.
// The body sent must read back to an object whose Action and Version are
// the API's, hold no raw <, > or & and no invalid UTF-8, and be a fixed point.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/Strings.h"
#include "json/Json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tarvo::json;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto parsed = Parse(text);
  if (!parsed.ok() || parsed->kind() != Value::Kind::kObject) return 0;
  Value body = std::move(parsed.value());
  body.Set("Version", Value::String("2024-03-05"));
  body.Set("Action", Value::String("DescribeWidgets"));
  const std::string sent = WriteCompactSorted(body);

  if (sent.find_first_of("<>&") != std::string::npos) abort();
  if (tarvo::EncodeUtf8(tarvo::DecodeUtf8(sent)) != sent) abort();
  auto back = Parse(sent);
  if (!back.ok() || back->kind() != Value::Kind::kObject) abort();
  const Value* action = back->Find("Action");
  const Value* version = back->Find("Version");
  if (action == nullptr || action->kind() != Value::Kind::kString || action->AsString() != "DescribeWidgets") abort();
  if (version == nullptr || version->kind() != Value::Kind::kString || version->AsString() != "2024-03-05") abort();
  if (WriteCompactSorted(*back) != sent) abort();
  return 0;
}
