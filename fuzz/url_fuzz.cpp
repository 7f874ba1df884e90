// Parses arbitrary text as a URL, as a redirect's Location header and a
// profile's protocol make one. A URL that parses must give a lower-case
// scheme and a port in range; its redacted form, which messages show, must
// hold neither the query nor the user information; an error must show the
// text only up to the first "?" or "#" (a signed query follows it). The same
// text as a profile's protocol must either be refused or name exactly the
// scheme of the URL made from it, never another host.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "http/Url.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto url = tarvo::http::ParseUrl(text);
  if (!url.ok()) {
    const std::string shown = "parse \"" + std::string(tarvo::http::UrlWithoutQuery(text)) + "\": ";
    if (url.error().text.rfind(shown, 0) != 0) abort();
  } else {
    if (url->scheme.empty()) abort();
    for (char c : url->scheme) {
      if (c >= 'A' && c <= 'Z') abort();
    }
    if (!url->port.empty()) {
      if (url->port.find_first_not_of("0123456789") != std::string::npos) abort();
      const size_t first = url->port.find_first_not_of('0');
      if (first == std::string::npos || url->port.size() - first > 5) abort();
      const unsigned long port = std::stoul(url->port.substr(first));
      if (port == 0 || port > 65535) abort();
    }
    const std::string redacted = url->Redacted();
    if (redacted.find_first_of("?#") != std::string::npos) abort();
    if (!url->userinfo.empty() && redacted.rfind(url->scheme + "://" + url->userinfo + "@", 0) == 0) abort();
    (void)url->Origin();
  }

  auto made = tarvo::http::MakeUrl(text, "h.example", "a=b");
  if (!made.ok()) {
    if (made.error().text.rfind("parse \"", 0) != 0) abort();
  } else {
    auto reparsed = tarvo::http::ParseUrl(made.value());
    if (!reparsed.ok() || reparsed->host != "h.example" || reparsed->query != "a=b") abort();
    if (reparsed->scheme.size() != text.size()) abort();
  }
  return 0;
}
