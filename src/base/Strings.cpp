/*
 * UTF-8 helpers built on the shared validator DecodeUtf8At: decoding, encoding, counting code
 * points and per-code-point case mapping. Each helper handles a byte that starts no valid sequence
 * on its own: case mapping keeps it, decoding turns it into U+FFFD, and counting treats it as one.
 * Small text rules sit alongside: masking secrets, shortening echoed values, percent decoding,
 * digit-wise decimal checks and lower-cased system error texts.
 */
#include "base/Strings.h"

#include <string.h>

#include <cstdlib>

#include "base/CaseMap.h"
#include "base/Utf8.h"

namespace tarvo {
namespace {

// Decodes one sequence at s[i]; returns its length, or 0 when s[i] does not
// start a valid sequence.
size_t decodeOne(std::string_view s, size_t i, char32_t& cp) { return DecodeUtf8At(s, i, cp); }

// Appends each code point's mapping; ASCII is mapped in place, since only A-Z
// and a-z change there.
template <class AsciiMap, class Append>
std::string mapCase(std::string_view s, AsciiMap ascii, Append append) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    char32_t cp;
    size_t n = decodeOne(s, i, cp);
    // An invalid byte is copied unchanged and the scan moves one byte, so the next byte is tried
    // as a new start, e.g. ToLower("a\xffB") gives "a\xffb".
    if (n == 0) {
      out.push_back(s[i]);
      ++i;
      continue;
    }
    // A one-byte sequence is ASCII, which the ascii function maps directly without the full case
    // tables.
    if (n == 1) {
      out.push_back(ascii(s[i]));
    } else {
      // append may add more than one code point, e.g. upper-casing ß appends "SS", so the output
      // can grow past the reserved size.
      append(out, cp);
    }
    i += n;
  }
  return out;
}

}  // namespace

std::u32string DecodeUtf8(std::string_view s) {
  std::u32string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    char32_t cp;
    size_t n = decodeOne(s, i, cp);
    if (n == 0) {
      // Each bad byte gets its own U+FFFD, so the cut sequence "\xe4\xb8" decodes to two of them.
      out.push_back(0xFFFD);
      ++i;
    } else {
      out.push_back(cp);
      i += n;
    }
  }
  return out;
}

// The byte count is chosen by range. For example, U+00E4 becomes 0xC0|(0xE4>>6)=0xC3, then
// 0x80|(0xE4&0x3F)=0xA4.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    // For example, U+1F600 encodes as F0, 0x80|0x1F=9F, 0x80|0x18=98, 0x80|0x00=80.
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string EncodeUtf8(std::u32string_view s) {
  std::string out;
  for (char32_t cp : s) AppendUtf8(out, cp);
  return out;
}

size_t CodePointCount(std::string_view s) {
  size_t count = 0;
  for (size_t i = 0; i < s.size(); ++count) {
    char32_t cp;
    size_t n = decodeOne(s, i, cp);
    // An invalid byte advances by one and is still counted, so "\xe4\xb8" counts as 2.
    i += n == 0 ? 1 : n;
  }
  return count;
}

std::string ToLower(std::string_view s) {
  // Adding 32 maps 'A' (65) to 'a' (97). Non-ASCII code points go to AppendLower.
  return mapCase(s, [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }, AppendLower);
}

std::string ToUpper(std::string_view s) {
  return mapCase(s, [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }, AppendUpper);
}

// substr clamps to the length of s, so a prefix longer than s compares unequal instead of reading
// past the end.
bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

bool EndsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

std::string ErrnoText(int errnum) {
  std::string text = strerror(errnum);
  // Only an ASCII capital is lowered, e.g. "Permission denied" becomes "permission denied".
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] + 32);
  return text;
}

std::string SystemErrorText(std::string_view op, std::string_view path, int errnum) {
  std::string out(op);
  out += ' ';
  out += path;
  out += ": ";
  out += ErrnoText(errnum);
  return out;
}

std::string MosaicString(std::string_view s, size_t lastChars) {
  // For example, MosaicString("abcdef", 4) gives "**cdef", and MosaicString("abc", 4) gives "***".
  if (s.size() <= lastChars) return std::string(s.size(), '*');
  return std::string(s.size() - lastChars, '*') + std::string(s.substr(s.size() - lastChars));
}

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

const char* ShortEscape(unsigned char c) {
  switch (c) {
    case '"': return "\\\"";
    case '\\': return "\\\\";
    case '\n': return "\\n";
    case '\r': return "\\r";
    case '\t': return "\\t";
    default: return nullptr;
  }
}

std::string PercentDecode(std::string_view s, Plus plus) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+' && plus == Plus::kSpace) {
      out += ' ';
    } else if (s[i] == '%' && i + 2 < s.size() && hexValue(s[i + 1]) >= 0 && hexValue(s[i + 2]) >= 0) {
      // Hex digits of either case are accepted, so "%2b" becomes '+'. A decoded '+' is appended
      // directly and is never turned into a space.
      out += static_cast<char>(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]));
      // This skips the two hex digits; the loop's ++i then moves past the second one.
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

std::optional<double> ParseDecimal(std::string_view text) {
  size_t i = 0;
  size_t digits = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i, ++digits;
  }
  if (digits == 0 || i != text.size()) return std::nullopt;
  // strtod sees only digits and at most one point. The copy supplies the terminating NUL that a
  // string_view lacks.
  return std::strtod(std::string(text).c_str(), nullptr);
}

bool DecimalWithin(std::string_view text, std::string_view limit) {
  const size_t point = text.find('.');
  std::string_view whole = text.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  // Leading zeros are stripped; min turns npos into the full size, so an all-zero whole part
  // becomes empty.
  whole.remove_prefix(std::min(whole.find_first_not_of('0'), whole.size()));
  const bool fractionZero = fraction.find_first_not_of('0') == std::string_view::npos;
  // A value of zero, such as "0.000" or "00", is not above 0.
  if (whole.empty() && fractionZero) return false;
  // Without leading zeros, more digits means a larger number: "100000" (6 digits) exceeds "86400"
  // (5).
  if (whole.size() != limit.size()) return whole.size() < limit.size();
  // With equal lengths, comparing the digits in order matches numeric order. A value equal to the
  // limit passes only with a zero fraction: "86400.000" is within, "86400.0000000000001" is not.
  return whole < limit || (whole == limit && fractionZero);
}

std::string EchoText(std::string_view s) {
  size_t at = 0;
  for (size_t chars = 0; at < s.size(); ++chars) {
    // The cut falls at a sequence boundary, so 101 three-byte characters are cut at byte 300 and
    // "…" is added.
    if (chars == kEchoedChars) return std::string(s.substr(0, at)) + "\u2026";
    const size_t n = Utf8SequenceLength(reinterpret_cast<const unsigned char*>(s.data()) + at, s.size() - at);
    // An invalid byte counts as one character, so 101 bytes of 0xFF are cut after 100.
    at += n == 0 ? 1 : n;
  }
  return std::string(s);
}

bool IsSecretName(std::string_view name) {
  // Lower-casing once lets one search per word match any letter case. "Private-Key" has no
  // "privatekey" and does not match.
  const std::string lower = ToLower(name);
  for (const char* word : {"secret", "password", "token", "privatekey"}) {
    if (lower.find(word) != std::string::npos) return true;
  }
  return false;
}

}  // namespace tarvo
