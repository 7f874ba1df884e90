#pragma once

#include <string>
#include <string_view>

#include "sdk/Http.h"

namespace tarvo::sdk {

// What --dryrun prints instead of sending: the heading line, 36 hyphens, the
// request in HTTP/1.1 wire form with CR LF line ends (request line, Host, the
// headers sorted by canonical name and written that way, an empty line, the
// body), then one line feed. Transport headers (User-Agent, Content-Length,
// Accept-Encoding) are the client's business and never shown.
std::string DumpRequest(std::string_view method, const Url& url, const HeaderList& headers,
                        std::string_view body);

}  // namespace tarvo::sdk
