#pragma once

// The one UTF-8 validator. Overlong forms, surrogates and code points above
// U+10FFFF are not valid, and neither is a sequence cut short: each of their
// bytes then counts on its own (and becomes U+FFFD where text is repaired).
// Inline because the JSON reader and writers call it once per character.

#include <cstddef>
#include <string_view>

namespace tarvo {

// Length of the valid UTF-8 sequence that starts at p (n > 0 bytes
// available), or 0 when p[0] does not start one.
inline size_t Utf8SequenceLength(const unsigned char* p, size_t n) {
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

// The code point of the valid sequence at s[i] and its length, or 0 (cp
// unchanged) when s[i] does not start one.
inline size_t DecodeUtf8At(std::string_view s, size_t i, char32_t& cp) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data()) + i;
  const size_t n = Utf8SequenceLength(p, s.size() - i);
  switch (n) {
    case 1: cp = p[0]; break;
    case 2: cp = (char32_t{p[0]} & 0x1F) << 6 | (p[1] & 0x3F); break;
    case 3: cp = (char32_t{p[0]} & 0x0F) << 12 | (char32_t{p[1]} & 0x3F) << 6 | (p[2] & 0x3F); break;
    case 4:
      cp = (char32_t{p[0]} & 0x07) << 18 | (char32_t{p[1]} & 0x3F) << 12 | (char32_t{p[2]} & 0x3F) << 6 |
           (p[3] & 0x3F);
      break;
    default: break;
  }
  return n;
}

// U+FFFD, which stands for each byte that is not valid UTF-8.
inline constexpr std::string_view kReplacementChar = "\xEF\xBF\xBD";

}  // namespace tarvo
