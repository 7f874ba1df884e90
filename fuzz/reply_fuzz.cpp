// Decodes arbitrary bytes as a reply body and re-indents it as the
// dispatcher prints it. The printed text must read back as JSON, be valid
// UTF-8 with no raw control byte but tab and line feed, and re-indenting
// it again must change nothing.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/Strings.h"
#include "json/Json.h"
#include "openapi/Commando.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tarvo::json;
  const std::string text(reinterpret_cast<const char*>(data), size);
  auto reply = Parse(text, Trailing::kIgnore);
  const std::string printed = tarvo::openapi::sortJSON(text);
  if (!reply.ok()) {
    if (printed != text) abort();
    return 0;
  }
  if (printed != WriteIndentedSorted(*reply)) abort();
  if (tarvo::EncodeUtf8(tarvo::DecodeUtf8(printed)) != printed) abort();
  for (char c : printed) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 && b != '\t' && b != '\n') abort();
  }
  auto again = Parse(printed);
  if (!again.ok()) abort();
  if (WriteIndentedSorted(*again) != printed) abort();
  return 0;
}
