#pragma once

#include <string_view>

namespace tarvo::output {

// Columns that text takes on a terminal: wide and fullwidth characters (CJK)
// take two, combining marks and format characters none, the rest one. An
// invalid UTF-8 byte counts as one column, as terminals show a replacement.
size_t DisplayWidth(std::string_view text);

}  // namespace tarvo::output
