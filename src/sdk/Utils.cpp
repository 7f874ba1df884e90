/*
 * Encodes a string map as an HTML form body. QueryEscape treats bytes as PercentEncode does,
 * except that a space becomes '+'. GetUrlFormedMap joins the escaped pairs in the map's byte
 * order.
 */
#include "sdk/Utils.h"

namespace tarvo::sdk {

std::string QueryEscape(std::string_view s) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(s.size());
  for (unsigned char c : s) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      // A literal '+' is not unreserved, so it falls to the branch below and becomes %2B, which
      // keeps it distinct from an encoded space.
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

std::string GetUrlFormedMap(const std::map<std::string, std::string>& source) {
  std::string out;
  for (const auto& [name, value] : source) {
    if (!out.empty()) out += '&';
    out += QueryEscape(name);
    out += '=';
    out += QueryEscape(value);
  }
  return out;
}

}  // namespace tarvo::sdk
