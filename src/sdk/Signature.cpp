/*
 * Builds the canonical parameter string and its signature. PercentEncode escapes each byte of a
 * name or value, and GetStringToSign joins the escaped pairs in the map's byte order. Sign passes
 * the raw digest from HmacSha256 through HexEncode, which gives two lower-case digits per byte.
 * UtcTimestamp formats a time point as whole-second UTC text, which the caller places among the
 * parameters before signing.
 */
#include "sdk/Signature.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace tarvo::sdk {
namespace {

constexpr char kHexUpper[] = "0123456789ABCDEF";
constexpr char kHexLower[] = "0123456789abcdef";

// Only ASCII letters, digits and these four marks pass through, so every byte from 0x80 up is
// escaped.
bool isUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '.' || c == '~';
}

}  // namespace

std::string PercentEncode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  // Reading each byte as unsigned char keeps c >> 4 in 0..15, so a high byte such as 0xC3 indexes
  // the table rather than going negative.
  for (unsigned char c : s) {
    if (isUnreserved(c)) {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += "%20";
    } else {
      out += '%';
      // The high nibble comes first, so '+' (0x2B) becomes "%2B".
      out += kHexUpper[c >> 4];
      out += kHexUpper[c & 0xF];
    }
  }
  return out;
}

std::string GetStringToSign(const ParamMap& paramMap) {
  std::string out;
  for (const auto& [name, value] : paramMap) {
    // A separator goes before every pair but the first, so an empty map gives "".
    if (!out.empty()) out += '&';
    out += PercentEncode(name);
    out += '=';
    out += PercentEncode(value);
  }
  return out;
}

std::string HexEncode(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    out += kHexLower[c >> 4];
    out += kHexLower[c & 0xF];
  }
  return out;
}

std::string Sign(std::string_view s, std::string_view secretKey) {
  return HexEncode(HmacSha256(secretKey, s));
}

std::string UtcTimestamp(std::chrono::system_clock::time_point t) {
  using namespace std::chrono;
  // floor rounds down even before the epoch: 23:59:58.5 on 1969-12-31 gives :58, where truncation
  // toward zero would give :59.
  const auto seconds = floor<std::chrono::seconds>(t);
  const auto day = floor<days>(seconds);
  const year_month_day ymd{day};
  // seconds - day lies in [0, 86400), so hours, minutes and seconds are never negative.
  const hh_mm_ss hms{seconds - day};
  // The 20 characters of a four-digit-year timestamp and the terminator fit.
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<int>(hms.hours().count()), static_cast<int>(hms.minutes().count()),
                static_cast<int>(hms.seconds().count()));
  return buf;
}

}  // namespace tarvo::sdk
