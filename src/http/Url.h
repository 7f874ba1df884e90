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

  // scheme://host:port with the host lower-cased, an IPv6 literal in its
  // canonical form and the port always written, without leading zeros (the
  // scheme's default when the URL names none): two URLs reach the same
  // server exactly when their origins agree.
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

// scheme "://" host, then "?" and query when there is one; the host as
// CanonicalHostPort writes it. The scheme must
// be a scheme and nothing more: one holding other characters would move the
// request elsewhere ("http://other.example/#" names another host). Errors
// read `parse "<scheme://host>": missing protocol scheme` or
// `... invalid protocol scheme "<scheme>"`, with control bytes made visible.
Result<std::string> MakeUrl(std::string_view scheme, std::string_view host, std::string_view query);

// "80" for http, "443" for https, "" for any other scheme.
std::string_view DefaultPort(std::string_view scheme);

// host[:port] as libcurl would send it in the Host header of a request in
// this scheme: an IPv6 literal in its canonical form (RFC 5952: lower case,
// the longest run of zero groups shortened), the port without leading zeros
// and left out when it is the scheme's default. Host names keep their
// letter case. What a request is signed with must be what goes out.
std::string CanonicalHostPort(std::string_view scheme, std::string_view hostPort);

// A URL with the password of its userinfo replaced by "***"
// ("http://ann:***@proxy:3128"). Also for texts that do not parse, with or
// without a scheme: everything before the last "@" counts as userinfo, and
// everything in it after the first ":" as the password.
std::string RedactUserinfo(std::string_view url);

// Free text (an error message) with the userinfo of every URL in it
// redacted as by RedactUserinfo; a URL is found by its "://".
std::string RedactUrls(std::string_view text);

// s in double quotes with ", \ and control bytes escaped (\n, \r, \t, \x01),
// so that a message naming it stays on one line.
std::string Quote(std::string_view s);

// The text before the first "?" or "#": what a message may show of a URL
// that did not parse.
std::string_view UrlWithoutQuery(std::string_view text);

}  // namespace tarvo::http
