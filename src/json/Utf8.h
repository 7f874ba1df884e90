#pragma once

// Module-internal helpers shared by the reader and the writers.

#include <cstddef>
#include <string>
#include <string_view>

namespace tarvo::json {

// Length of the valid UTF-8 sequence that starts at p (at most n bytes
// available), or 0 when p[0] does not start one. Overlong forms, surrogates
// and code points above U+10FFFF are not valid, so each of their bytes is
// replaced on its own, as is each byte of a cut sequence.
inline size_t validUtf8Length(const unsigned char* p, size_t n) {
  const unsigned b0 = p[0];
  if (b0 < 0x80) return 1;
  auto cont = [](unsigned b) { return (b & 0xC0) == 0x80; };
  if (b0 >= 0xC2 && b0 <= 0xDF) return n >= 2 && cont(p[1]) ? 2 : 0;
  if (b0 >= 0xE0 && b0 <= 0xEF) {
    if (n < 3) return 0;
    const unsigned lo = b0 == 0xE0 ? 0xA0 : 0x80;
    const unsigned hi = b0 == 0xED ? 0x9F : 0xBF;
    return p[1] >= lo && p[1] <= hi && cont(p[2]) ? 3 : 0;
  }
  if (b0 >= 0xF0 && b0 <= 0xF4) {
    if (n < 4) return 0;
    const unsigned lo = b0 == 0xF0 ? 0x90 : 0x80;
    const unsigned hi = b0 == 0xF4 ? 0x8F : 0xBF;
    return p[1] >= lo && p[1] <= hi && cont(p[2]) && cont(p[3]) ? 4 : 0;
  }
  return 0;
}

inline constexpr std::string_view kReplacementChar = "\xEF\xBF\xBD";

// Writes a number as a reply or a request body shows it: through its double,
// unless the double would change it (see Json.h).
void appendNumber(std::string& out, const std::string& text);

}  // namespace tarvo::json
