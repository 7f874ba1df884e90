#include "sdk/DryRun.h"

#include <algorithm>

namespace tarvo::sdk {

std::string DumpRequest(std::string_view method, const Url& url, const HeaderList& headers,
                        std::string_view body) {
  std::string out = "Skip invoke in dry-run mode, request is:\n";
  out += std::string(36, '-');
  out += '\n';

  out += method;
  out += ' ';
  out += url.Path.empty() ? "/" : url.Path;
  if (!url.RawQuery.empty()) {
    out += '?';
    out += url.RawQuery;
  }
  out += " HTTP/1.1\r\n";
  out += "Host: " + url.Host + "\r\n";

  HeaderList sorted;
  sorted.reserve(headers.size());
  for (const auto& [name, value] : headers) sorted.emplace_back(CanonicalHeaderKey(name), value);
  // Stable: values of one header keep the order they were set in.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const Header& a, const Header& b) { return a.first < b.first; });
  for (const auto& [name, value] : sorted) out += name + ": " + value + "\r\n";

  out += "\r\n";
  out += body;
  out += '\n';
  return out;
}

}  // namespace tarvo::sdk
