// Feeds arbitrary bytes to the JSON reader and both writers. Beyond not
// crashing, what the writers produce must read back to the same value, and
// a document printed from its text must be what the value prints.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>

#include "json/Document.h"
#include "json/Json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tarvo::json;
  using tarvo::Result;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Result<Value> ignored = Parse(text, Trailing::kIgnore);
  Result<Value> parsed = Parse(text, Trailing::kReject);
  if (parsed.ok() && !ignored.ok()) abort();
  for (Trailing trailing : {Trailing::kIgnore, Trailing::kReject}) {
    const Result<Value>& value = trailing == Trailing::kIgnore ? ignored : parsed;
    Result<Document> document = Document::Read(std::string(text), trailing);
    if (document.ok() != value.ok()) abort();
    if (!value.ok()) {
      if (document.error().text != value.error().text) abort();
      continue;
    }
    std::ostringstream printed;
    document->WriteIndentedSorted(printed);
    if (printed.str() != WriteIndentedSorted(value.value())) abort();
    if (document->kind() != value->kind()) abort();
    std::string compact;
    document->AppendCompactReply(compact, document->Root());
    if (compact != WriteCompactReply(value.value())) abort();
  }
  if (!ignored.ok()) return 0;

  // Text written as read reads back as the same value, member order and
  // number texts included.
  std::string asRead;
  AppendCompactAsRead(asRead, *ignored);
  Result<Value> fromAsRead = Parse(asRead);
  if (!fromAsRead.ok()) abort();
  std::string again;
  AppendCompactAsRead(again, *fromAsRead);
  if (again != asRead) abort();

  const std::string compact = WriteCompactSorted(*ignored);
  const std::string indented = WriteIndentedSorted(*ignored);
  Result<Value> fromCompact = Parse(compact);
  Result<Value> fromIndented = Parse(indented);
  if (!fromCompact.ok() || !fromIndented.ok()) abort();
  if (WriteCompactSorted(*fromCompact) != compact) abort();
  if (WriteCompactSorted(*fromIndented) != compact) abort();
  return 0;
}
