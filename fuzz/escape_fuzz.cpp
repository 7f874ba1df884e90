// Builds a parameter map from arbitrary bytes (names and values alternate,
// split at NUL) and escapes it for the signature and for a form body. Both
// texts must use only the unreserved bytes, "%XX" with upper-case hex and
// the separators, and decode back to exactly the map.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/Signature.h"
#include "sdk/Utils.h"

namespace {

bool unreserved(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == '.' || c == '~';
}

int upperHex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Undoes one escaped component; plus is the blank of the form encoding.
std::optional<std::string> unescape(std::string_view s, bool plusIsBlank) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (unreserved(c)) {
      out += c;
    } else if (c == '+' && plusIsBlank) {
      out += ' ';
    } else if (c == '%' && i + 2 < s.size() && upperHex(s[i + 1]) >= 0 && upperHex(s[i + 2]) >= 0) {
      out += static_cast<char>(upperHex(s[i + 1]) * 16 + upperHex(s[i + 2]));
      i += 2;
    } else {
      return std::nullopt;
    }
  }
  return out;
}

std::optional<std::map<std::string, std::string>> decodeMap(std::string_view text, bool plusIsBlank) {
  std::map<std::string, std::string> m;
  if (text.empty()) return m;
  for (;;) {
    const size_t amp = text.find('&');
    const std::string_view pair = text.substr(0, amp);
    const size_t eq = pair.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    auto name = unescape(pair.substr(0, eq), plusIsBlank);
    auto value = unescape(pair.substr(eq + 1), plusIsBlank);
    if (!name || !value || m.count(*name) != 0) return std::nullopt;
    m[*name] = *value;
    if (amp == std::string_view::npos) return m;
    text.remove_prefix(amp + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> parts;
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  for (;;) {
    const size_t nul = rest.find('\0');
    parts.emplace_back(rest.substr(0, nul));
    if (nul == std::string_view::npos) break;
    rest.remove_prefix(nul + 1);
  }
  std::map<std::string, std::string> params;
  for (size_t i = 0; i + 1 < parts.size(); i += 2) params[parts[i]] = parts[i + 1];

  const std::string canonical = tarvo::sdk::GetStringToSign(params);
  if (canonical.find('+') != std::string::npos) abort();
  if (decodeMap(canonical, false) != params) abort();

  const std::string form = tarvo::sdk::GetUrlFormedMap(params);
  if (form.find("%20") != std::string::npos) abort();
  if (decodeMap(form, true) != params) abort();

  for (const std::string& p : parts) {
    if (unescape(tarvo::sdk::QueryEscape(p), true) != p) abort();
  }
  return 0;
}
