/*
 * Checks and describes requests before they are sent. It applies the token rules to methods and
 * header names, gives header names their capitalisation, and describes a request with its query
 * string kept out, so error texts hold no signature. ValidateRequest names the request in its
 * errors through DescribeRequest.
 */
#include "http/HttpTransport.h"
#include "http/Url.h"

namespace tarvo::http {
namespace {

// RFC 9110 token characters: what a method or a header name may hold.
bool isTokenChar(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  switch (c) {
    case '!': case '#': case '$': case '%': case '&': case '\'': case '*': case '+': case '-':
    case '.': case '^': case '_': case '`': case '|': case '~':
      return true;
    default:
      return false;
  }
}

bool isToken(std::string_view s) {
  // An empty method or header name is not a token.
  if (s.empty()) return false;
  for (unsigned char c : s) {
    if (!isTokenChar(c)) return false;
  }
  return true;
}

}  // namespace

std::string CanonicalHeaderName(std::string_view name) {
  std::string out(name);
  if (!isToken(name)) return out;
  bool upper = true;
  for (char& c : out) {
    if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // Only a hyphen starts a new word, so "x-AMZ-date" gives "X-Amz-Date". A digit does not start
    // one, so "content-md5" gives "Content-Md5".
    upper = c == '-';
  }
  return out;
}

std::string DescribeRequest(const Request& request) {
  Result<Url> url = ParseUrl(request.url);
  if (url.ok()) return request.method + " " + url->Redacted();
  // When ParseUrl rejects the URL, the raw text is used with its query cut off, so even a
  // malformed URL's signature stays out of error texts.
  return request.method + " " + std::string(UrlWithoutQuery(request.url));
}

Status ValidateRequest(const Request& request) {
  if (!isToken(request.method)) {
    return Error::Plain("invalid HTTP method \"" + request.method + "\"");
  }
  Result<Url> url = ParseUrl(request.url);
  if (!url.ok()) return url.error();
  for (const Header& header : request.headers) {
    if (!isToken(header.name)) {
      return Error::Plain(DescribeRequest(request) + ": invalid header name \"" + header.name + "\"");
    }
    // The explicit length of three puts the NUL in the set; a plain literal would end at it.
    if (header.value.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
      return Error::Plain(DescribeRequest(request) + ": the value of header \"" + header.name +
                          "\" holds a line break or a NUL byte");
    }
  }
  return Success();
}

}  // namespace tarvo::http
