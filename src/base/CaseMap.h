#pragma once

#include <string>

namespace tarvo {

// The full Unicode case mappings of one code point, from tables generated at
// build time out of the Unicode Character Database, so they do not depend on
// the installed locales. A code point may map to several: U+0130 lowers to
// "i" and U+0307, U+00DF uppers to "SS". Mappings that hold only in some
// context or language (final sigma, Turkish dotless i) are not applied.
// The result is appended to out as UTF-8.
void AppendLower(std::string& out, char32_t cp);
void AppendUpper(std::string& out, char32_t cp);

}  // namespace tarvo
