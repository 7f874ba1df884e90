#pragma once

#include <string>
#include <string_view>

#include "base/Result.h"

namespace tarvo::http {

// An absolute URL of the form scheme://[userinfo@]host[:port][path][?query][#fragment].
struct Url {
  std::string scheme;    // lower-cased
  std::string userinfo;  // without the "@"
  std::string host;      // as written; an IPv6 literal keeps its brackets
  std::string port;      // digits, or empty for the scheme's default
  std::string path;      // may be empty: the request then targets "/"
  std::string query;     // without the "?"
  std::string fragment;  // without the "#"

  // scheme://host[:port] with the host lower-cased: two URLs with the same
  // origin reach the same server.
  std::string Origin() const;
  // scheme://host[:port]/path without userinfo, query and fragment, for
  // messages that must not show secrets.
  std::string Redacted() const;
  // host[:port], as a Host header carries it.
  std::string HostPort() const;
  // path (or "/" when empty) and "?" query when there is one: what follows
  // the method in a request line.
  std::string RequestTarget() const;
};

// Parses the URL's syntax only; whether its scheme can be spoken is the
// transport's affair. Errors read `parse "<text before ? or #>": <reason>`.
Result<Url> ParseUrl(std::string_view text);

// scheme "://" host, then "?" and query when there is one. The scheme must
// be a scheme and nothing more: one holding other characters would move the
// request elsewhere ("http://other.example/#" names another host). Errors
// read `parse "<scheme://host>": missing protocol scheme` or
// `... invalid protocol scheme "<scheme>"`, with control bytes made visible.
Result<std::string> MakeUrl(std::string_view scheme, std::string_view host, std::string_view query);

// s in double quotes with ", \ and control bytes escaped (\n, \r, \t, \x01),
// so that a message naming it stays on one line.
std::string Quote(std::string_view s);

// The text before the first "?" or "#": what a message may show of a URL
// that did not parse.
std::string_view UrlWithoutQuery(std::string_view text);

}  // namespace tarvo::http
