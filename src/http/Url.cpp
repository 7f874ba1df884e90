#include "http/Url.h"

#include "base/Strings.h"

namespace tarvo::http {
namespace {

bool isAlpha(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

bool isSchemeChar(unsigned char c) {
  return isAlpha(c) || isDigit(c) || c == '+' || c == '-' || c == '.';
}

// Unreserved and sub-delimiter characters, percent escapes and non-ASCII
// bytes (international names).
bool isHostChar(unsigned char c) {
  if (isAlpha(c) || isDigit(c) || c >= 0x80) return true;
  switch (c) {
    case '-': case '.': case '_': case '~': case '%': case '!': case '$': case '&':
    case '\'': case '(': case ')': case '*': case '+': case ',': case ';': case '=':
      return true;
    default:
      return false;
  }
}

bool isIpv6Char(unsigned char c) {
  return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' || c == '.' ||
         c == '%' || isAlpha(c) || c == '-' || c == '_' || c == '~';
}

bool isScheme(std::string_view s) {
  if (s.empty() || !isAlpha(s[0])) return false;
  for (unsigned char c : s) {
    if (!isSchemeChar(c)) return false;
  }
  return true;
}

std::string quoteChar(unsigned char c) { return std::string("\"") + static_cast<char>(c) + "\""; }

}  // namespace

std::string Quote(std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (unsigned char c : s) {
    if (const char* escape = ShortEscape(c)) {
      out += escape;
    } else if (c < 0x20 || c == 0x7f) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 0xf];
    } else {
      out += static_cast<char>(c);
    }
  }
  out += '"';
  return out;
}

Result<std::string> MakeUrl(std::string_view scheme, std::string_view host, std::string_view query) {
  std::string base(scheme);
  base += "://";
  base += host;
  if (scheme.empty()) return Error::Plain("parse " + Quote(base) + ": missing protocol scheme");
  if (!isScheme(scheme)) {
    return Error::Plain("parse " + Quote(base) + ": invalid protocol scheme " + Quote(scheme));
  }
  if (query.empty()) return base;
  return base + "?" + std::string(query);
}

std::string_view UrlWithoutQuery(std::string_view text) {
  return text.substr(0, text.find_first_of("?#"));
}

std::string Url::Origin() const {
  std::string out = scheme + "://" + ToLower(host);
  if (!port.empty()) out += ":" + port;
  return out;
}

std::string Url::Redacted() const {
  std::string out = scheme + "://" + host;
  if (!port.empty()) out += ":" + port;
  out += path.empty() ? "/" : path;
  return out;
}

std::string Url::HostPort() const { return port.empty() ? host : host + ":" + port; }

std::string Url::RequestTarget() const {
  std::string out = path.empty() ? "/" : path;
  if (!query.empty()) out += "?" + query;
  return out;
}

Result<Url> ParseUrl(std::string_view text) {
  auto fail = [&](const std::string& reason) -> Error {
    return Error::Plain("parse \"" + std::string(UrlWithoutQuery(text)) + "\": " + reason);
  };
  if (text.empty()) return fail("empty URL");
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7f) return fail("invalid control character in URL");
    if (c == ' ') return fail("invalid character \" \" in URL");
  }

  Url url;
  size_t colon = text.find(':');
  size_t firstDelimiter = text.find_first_of("/?#");
  if (colon == 0 || colon == std::string_view::npos || colon > firstDelimiter) {
    return fail("missing protocol scheme");
  }
  std::string_view scheme = text.substr(0, colon);
  if (!isScheme(scheme)) return fail("invalid protocol scheme \"" + std::string(scheme) + "\"");
  url.scheme = ToLower(scheme);

  std::string_view rest = text.substr(colon + 1);
  if (rest.substr(0, 2) != "//") return fail("missing \"//\" after \"" + std::string(scheme) + ":\"");
  rest.remove_prefix(2);

  size_t authorityEnd = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, authorityEnd);
  rest = authorityEnd == std::string_view::npos ? std::string_view() : rest.substr(authorityEnd);

  if (size_t at = authority.rfind('@'); at != std::string_view::npos) {
    url.userinfo = authority.substr(0, at);
    authority.remove_prefix(at + 1);
  }

  std::string_view host = authority;
  std::string_view port;
  if (!authority.empty() && authority[0] == '[') {
    size_t close = authority.find(']');
    if (close == std::string_view::npos) return fail("missing \"]\" in host");
    host = authority.substr(0, close + 1);
    for (unsigned char c : host.substr(1, host.size() - 2)) {
      if (!isIpv6Char(c)) return fail("invalid character " + quoteChar(c) + " in host name");
    }
    std::string_view after = authority.substr(close + 1);
    if (!after.empty()) {
      if (after[0] != ':') return fail("invalid character " + quoteChar(after[0]) + " after host");
      port = after.substr(1);
    }
  } else {
    if (size_t portColon = authority.find(':'); portColon != std::string_view::npos) {
      host = authority.substr(0, portColon);
      port = authority.substr(portColon + 1);
    }
    for (unsigned char c : host) {
      if (!isHostChar(c)) return fail("invalid character " + quoteChar(c) + " in host name");
    }
  }
  // Other schemes (file:///x) may have no host; they fail later as schemes
  // that are not spoken at all.
  if ((host.empty() || host == "[]") && (url.scheme == "http" || url.scheme == "https")) {
    return fail("missing host");
  }
  if (!port.empty()) {
    unsigned long value = 0;
    for (unsigned char c : port) {
      if (!isDigit(c) || value > 65535) return fail("invalid port \":" + std::string(port) + "\"");
      value = value * 10 + (c - '0');
    }
    if (value == 0 || value > 65535) return fail("invalid port \":" + std::string(port) + "\"");
  }
  url.host = host;
  url.port = port;

  size_t hash = rest.find('#');
  if (hash != std::string_view::npos) {
    url.fragment = rest.substr(hash + 1);
    rest = rest.substr(0, hash);
  }
  size_t question = rest.find('?');
  if (question != std::string_view::npos) {
    url.query = rest.substr(question + 1);
    rest = rest.substr(0, question);
  }
  url.path = rest;
  return url;
}

}  // namespace tarvo::http
