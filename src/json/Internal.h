#pragma once

// Module-internal helpers shared by the reader and the writers.

#include <string>
#include <string_view>
#include <vector>

#include "base/Result.h"
#include "json/Json.h"

namespace tarvo::json {

struct IndexEntry;

// Writes a number as a reply or a request body shows it: through its double,
// unless the double would change it (see Json.h).
void appendNumber(std::string& out, std::string_view text);

// Appends a decoded string as a printed reply quotes it.
void appendReplyString(std::string& out, std::string_view s);

// Checks text as Parse does and fills index with its containers instead of
// building values.
Status indexText(std::string_view text, Trailing trailing, std::vector<IndexEntry>& index);

}  // namespace tarvo::json
