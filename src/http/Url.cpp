#include "http/Url.h"

#include <arpa/inet.h>

#include <optional>
#include <utility>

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

// The RFC 5952 text of an IPv6 address given without brackets, or the text
// unchanged when it is not one (a zone, a typo).
std::string canonicalIpv6(std::string_view text) {
  unsigned char address[16];
  char out[INET6_ADDRSTRLEN];
  if (::inet_pton(AF_INET6, std::string(text).c_str(), address) != 1) return std::string(text);
  if (::inet_ntop(AF_INET6, address, out, sizeof out) == nullptr) return std::string(text);
  return out;
}

bool allDigits(std::string_view s) {
  for (unsigned char c : s) {
    if (!isDigit(c)) return false;
  }
  return !s.empty();
}

std::string_view withoutLeadingZeros(std::string_view digits) {
  while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
  return digits;
}

// Splits host[:port]; an IPv6 literal keeps its brackets.
std::pair<std::string_view, std::optional<std::string_view>> splitHostPort(std::string_view hostPort) {
  size_t colon = std::string_view::npos;
  if (hostPort.starts_with("[")) {
    const size_t close = hostPort.find(']');
    if (close != std::string_view::npos && close + 1 < hostPort.size() && hostPort[close + 1] == ':') colon = close + 1;
    if (close == std::string_view::npos) return {hostPort, std::nullopt};
  } else {
    colon = hostPort.find(':');
  }
  if (colon == std::string_view::npos) return {hostPort, std::nullopt};
  return {hostPort.substr(0, colon), hostPort.substr(colon + 1)};
}

std::string canonicalHost(std::string_view host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    return "[" + canonicalIpv6(host.substr(1, host.size() - 2)) + "]";
  }
  return std::string(host);
}

// Where the authority of a URL text begins: after "scheme://", or at 0.
size_t authorityStart(std::string_view url) {
  const size_t sep = url.find("://");
  if (sep != std::string_view::npos && isScheme(url.substr(0, sep))) return sep + 3;
  return 0;
}

// text with the userinfo in [start, at) replaced.
std::string redactUserinfoAt(std::string_view text, size_t start, size_t at) {
  std::string_view userinfo = text.substr(start, at - start);
  const size_t colon = userinfo.find(':');
  if (colon == std::string_view::npos) return std::string(text);
  std::string out(text.substr(0, start));
  out += userinfo.substr(0, colon + 1);
  out += "***";
  out += text.substr(at);
  return out;
}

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
  base = std::string(scheme) + "://" + CanonicalHostPort(scheme, host);
  if (query.empty()) return base;
  return base + "?" + std::string(query);
}

std::string_view DefaultPort(std::string_view scheme) {
  const std::string lower = ToLower(scheme);
  if (lower == "http") return "80";
  if (lower == "https") return "443";
  return "";
}

std::string CanonicalHostPort(std::string_view scheme, std::string_view hostPort) {
  auto [host, port] = splitHostPort(hostPort);
  std::string out = canonicalHost(host);
  if (!port) return out;
  if (port->empty()) return out;  // "host:" names no port
  if (!allDigits(*port)) return out + ":" + std::string(*port);
  const std::string_view number = withoutLeadingZeros(*port);
  if (number == DefaultPort(scheme)) return out;
  return out + ":" + std::string(number);
}

std::string RedactUserinfo(std::string_view url) {
  const size_t start = authorityStart(url);
  const size_t at = url.rfind('@');
  if (at == std::string_view::npos || at < start) return std::string(url);
  return redactUserinfoAt(url, start, at);
}

std::string RedactUrls(std::string_view text) {
  std::string out;
  size_t done = 0;
  for (size_t sep = text.find("://"); sep != std::string_view::npos; sep = text.find("://", done)) {
    const size_t start = sep + 3;
    size_t end = text.find_first_of(" \t\r\n\"'`<>", start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view token = text.substr(0, end);
    const size_t at = token.rfind('@');
    if (at != std::string_view::npos && at >= start) {
      out += redactUserinfoAt(token.substr(done), start - done, at - done);
    } else {
      out += token.substr(done);
    }
    done = end;
  }
  out += text.substr(done);
  return out;
}

std::string_view UrlWithoutQuery(std::string_view text) {
  return text.substr(0, text.find_first_of("?#"));
}

std::string Url::Origin() const {
  std::string out = scheme + "://" + ToLower(canonicalHost(host));
  const std::string_view written = port.empty() ? DefaultPort(scheme) : withoutLeadingZeros(port);
  if (!written.empty()) out += ":" + std::string(written);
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
