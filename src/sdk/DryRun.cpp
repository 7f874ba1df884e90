/*
 * Builds the dry-run text for a request. The request is validated and its URL parsed first, then
 * the request line, Host, sorted headers and body are appended in wire order.
 */
#include "sdk/DryRun.h"

#include <algorithm>
#include <vector>

#include "http/Url.h"

namespace tarvo::sdk {

Result<std::string> DumpRequest(const http::Request& request) {
  // Validating first means an unsendable request returns only its error and nothing is dumped.
  if (Status valid = http::ValidateRequest(request); !valid.ok()) return valid.error();
  Result<http::Url> url = http::ParseUrl(request.url);
  if (!url.ok()) return url.error();

  std::string out = "Skip invoke in dry-run mode, request is:\n";
  out += std::string(36, '-');
  out += '\n';

  out += request.method + " " + url->RequestTarget() + " HTTP/1.1\r\n";
  out += "Host: " + url->HostPort() + "\r\n";

  std::vector<http::Header> sorted;
  sorted.reserve(request.headers.size());
  // Names are made canonical before sorting, so "b-two" and "B-Two" sort and group as one name.
  for (const auto& [name, value] : request.headers) sorted.push_back({http::CanonicalHeaderName(name), value});
  // Stable: values of one header keep the order they were set in.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const http::Header& a, const http::Header& b) { return a.name < b.name; });
  for (const auto& [name, value] : sorted) out += name + ": " + value + "\r\n";

  out += "\r\n";
  out += request.body;
  out += '\n';
  return out;
}

}  // namespace tarvo::sdk
