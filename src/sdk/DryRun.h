#pragma once

#include <string>

#include "base/Result.h"
#include "http/HttpTransport.h"

namespace tarvo::sdk {

// What --dryrun prints instead of sending: the heading line, 36 hyphens, the
// request in HTTP/1.1 wire form with CR LF line ends (request line, Host, the
// headers sorted by canonical name and written that way, an empty line, the
// body), then one line feed. Transport headers (User-Agent, Content-Length,
// Accept-Encoding) are the client's business and never shown. A request
// that could not be sent (see http::ValidateRequest) is not shown either:
// its error comes back instead.
Result<std::string> DumpRequest(const http::Request& request);

}  // namespace tarvo::sdk
