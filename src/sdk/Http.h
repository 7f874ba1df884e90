#pragma once

// The pieces of an HTTP request that signing and the dry-run dump share.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/Result.h"

namespace tarvo::sdk {

// An absolute URL split into its parts. Path and RawQuery are kept as written
// (RawQuery without its "?"); the fragment is dropped.
struct Url {
  std::string Scheme;  // lower-cased
  std::string Host;    // host[:port]
  std::string Path;    // may be empty
  std::string RawQuery;
};

// Fails with `parse "<text>": <reason>` for a control character, an empty
// scheme ("missing protocol scheme") or a malformed one ("first path segment
// in URL cannot contain colon").
Result<Url> ParseUrl(std::string_view text);

// Headers in the order they were set; a name may repeat.
using Header = std::pair<std::string, std::string>;
using HeaderList = std::vector<Header>;

// "flow-source" -> "Flow-Source": first letter and each letter after "-"
// upper-case, the others lower-case. A name holding a byte that may not appear
// in a header name is returned unchanged.
std::string CanonicalHeaderKey(std::string_view name);

}  // namespace tarvo::sdk
