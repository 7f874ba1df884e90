/*
 * Splits a URL string into scheme, host, path and raw query, and puts header names into canonical
 * case. A bad URL is reported as an error that quotes the input. ParseUrl rejects control bytes
 * and drops any fragment. It then reads the scheme up to the first colon, the query after the
 * first "?", and the host after a leading "//", and what is left is the path. The host keeps any
 * port, and nothing is percent-decoded.
 */
#include "sdk/Http.h"

#include <cstdio>

namespace tarvo::sdk {
namespace {

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The URL as it appears inside the error text: quoted, with control bytes
// made visible.
std::string quote(std::string_view s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        // Other control bytes print as two hex digits, so byte 0x1b becomes \x1b. Bytes from 0x80
        // up pass through unchanged.
        if (c < 0x20 || c == 0x7f) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\x%02x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
  return out;
}

Error parseError(std::string_view text, std::string_view reason) {
  return Error::Plain("parse " + quote(text) + ": " + std::string(reason));
}

bool isTokenByte(unsigned char c) {
  if (isAlpha(static_cast<char>(c)) || isDigit(static_cast<char>(c))) return true;
  // These are letters, digits and the punctuation allowed in an HTTP token, the bytes a header
  // name may hold.
  return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

Result<Url> ParseUrl(std::string_view text) {
  for (unsigned char c : text) {
    // The whole text is checked, fragment included, before any other parsing.
    if (c < 0x20 || c == 0x7f) return parseError(text, "invalid control character in URL");
  }
  std::string_view rest = text;
  // The fragment is dropped first, so a "?" or ":" inside it never counts.
  if (size_t hash = rest.find('#'); hash != std::string_view::npos) rest = rest.substr(0, hash);

  // A scheme is a letter followed by letters, digits, "+", "-" or ".", ended
  // by ":". Anything else before the first ":" means there is none.
  size_t colon = 0;
  while (colon < rest.size() && rest[colon] != ':') {
    const char c = rest[colon];
    // A digit, "+", "-" or "." is accepted only after the first letter, so "1a:b" has no scheme.
    const bool ok = isAlpha(c) || (colon > 0 && (isDigit(c) || c == '+' || c == '-' || c == '.'));
    if (!ok) break;
    ++colon;
  }
  if (colon == rest.size() || rest[colon] != ':') {
    const size_t anyColon = rest.find(':');
    // Take "a_b:c": the scan stops at "_", and since a colon comes with no "/" before it, the
    // error is about the path segment. With "a_b/c:d" the colon lies past the slash, so the error
    // is the missing scheme instead.
    if (anyColon != std::string_view::npos && anyColon < rest.find('/')) {
      return parseError(text, "first path segment in URL cannot contain colon");
    }
    return parseError(text, "missing protocol scheme");
  }
  // Text that starts with ":" passes the check above with colon 0 and is caught here.
  if (colon == 0) return parseError(text, "missing protocol scheme");

  Url url;
  for (char c : rest.substr(0, colon)) {
    // The scheme is lowered, so "HTTPS" becomes "https", while host and path keep their case.
    url.Scheme += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  }
  rest.remove_prefix(colon + 1);

  if (size_t q = rest.find('?'); q != std::string_view::npos) {
    url.RawQuery = std::string(rest.substr(q + 1));
    rest = rest.substr(0, q);
  }
  if (rest.substr(0, 2) == "//") {
    rest.remove_prefix(2);
    const size_t slash = rest.find('/');
    url.Host = std::string(rest.substr(0, slash));
    // With no slash after the host the path is empty, and the slash itself stays in the path.
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
  }
  url.Path = std::string(rest);
  return url;
}

std::string CanonicalHeaderKey(std::string_view name) {
  for (unsigned char c : name) {
    // A name with any non-token byte, such as a space, a colon or a non-ASCII byte, comes back
    // exactly as given.
    if (!isTokenByte(c)) return std::string(name);
  }
  std::string out(name);
  bool upper = true;
  for (char& c : out) {
    if (upper && c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    } else if (!upper && c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
    // Only a letter right after "-" (or at the start) is raised, and the rest are lowered, so
    // "content-TYPE" becomes "Content-Type" and "x-1a" becomes "X-1a".
    upper = c == '-';
  }
  return out;
}

}  // namespace tarvo::sdk
