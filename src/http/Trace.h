#pragma once

// The debug trace of an API call's attempts, on standard error. Every line
// starts with "debug: ", so a script can drop them; their form is:
//
//   debug: attempt 1 of 3: GET https://gux.api.quenbry.example/
//   debug: > GET /?Accesskey=...&Signature=*************************a3f HTTP/1.1
//   debug: > Host: gux.api.quenbry.example
//   debug: > (more request headers, as sent)
//   debug: >
//   debug: > (the request body as sent, one line per line; none for a GET)
//   debug: < HTTP/1.1 200 OK
//   debug: < (the reply headers)
//   debug: < body 1234 bytes
//   debug: time lookup 0.021 ms, connect 0.350 ms, tls 3.121 ms, first byte 9.870 ms, total 10.102 ms
//   debug: attempt 1 failed: <error text>
//   debug: retry: waiting 100 ms before attempt 2
//
// A redirect repeats the "> / <" blocks per hop; a step that did not happen
// shows "-" for its time; times count from the start of the hop.
// Secrets never appear: see MaskText and the Mask functions below.

#include <chrono>
#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "http/HttpTransport.h"

namespace tarvo::http {

// What one request of an attempt looked like on the wire.
struct HopTrace {
  std::string requestHead;  // request line and header lines as sent, CR LF ends
  std::string requestBody;  // as sent
  std::vector<std::string> replyHead;  // status line and header lines as received
  std::optional<std::size_t> bodyBytes;  // the reply body's size, once headers came
  // Microseconds from the start of the hop; nothing for a step not reached.
  struct Timings {
    std::optional<long long> nameLookup, connect, tls, firstByte, total;
  } timings;
};

// True for a parameter, member or header name that holds a secret (see
// tarvo::IsSecretName).
bool IsSecretName(std::string_view name);
// True for a value holding a PEM private key ("-----BEGIN ... PRIVATE
// KEY-----"): masked whatever its name.
bool HoldsPrivateKey(std::string_view value);

// name=value pairs joined by "&" (a query string or a form body): the value
// of Signature, of every secret name and every private key masked; names
// and values compared decoded.
std::string MaskQuery(std::string_view query);
// A JSON text with the value of every secret-named member masked, at any
// depth (a container's strings and numbers all masked), and every string
// holding a private key; text that is not JSON comes back unchanged.
std::string MaskJson(std::string_view text);
// One "Name: value" header line: the signature of an Authorization header,
// the credentials of any other Authorization or Proxy-Authorization, and the
// value of a secret-named header or one holding a private key are masked.
std::string MaskHeaderLine(std::string_view line);
// "METHOD target HTTP/x": the target's query masked.
std::string MaskRequestLine(std::string_view line);

class Trace {
 public:
  // secrets: texts masked wherever they appear (the access key secret),
  // also in their percent-escaped forms.
  Trace(std::ostream& out, std::vector<std::string> secrets);

  void Attempt(int attempt, int of, const Request& request);
  void Hop(const HopTrace& hop);
  void Failed(int attempt, const std::string& error);
  void Retry(int nextAttempt, std::chrono::nanoseconds wait);

  // Every secret occurrence in text replaced by its mask.
  std::string MaskText(std::string_view text) const;

 private:
  void line(std::string_view text);

  std::ostream& out_;
  std::vector<std::pair<std::string, std::string>> replacements_;
};

}  // namespace tarvo::http
