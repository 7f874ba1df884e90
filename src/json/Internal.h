#pragma once

// Module-internal helpers shared by the reader and the writers.

#include <string>

namespace tarvo::json {

// Writes a number as a reply or a request body shows it: through its double,
// unless the double would change it (see Json.h).
void appendNumber(std::string& out, const std::string& text);

}  // namespace tarvo::json
