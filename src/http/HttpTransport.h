#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Result.h"

namespace tarvo::http {

struct Header {
  std::string name;
  std::string value;

  bool operator==(const Header&) const = default;
};

// One HTTP request. Headers go out in this order, names in canonical
// capitalisation (flow-source becomes Flow-Source); the transport adds only
// Host, User-Agent, Accept-Encoding: gzip and Content-Length.
struct Request {
  std::string method = "GET";
  std::string url;
  std::vector<Header> headers;
  std::string body;
};

struct Response {
  int status = 0;
  std::vector<Header> headers;  // of the final response, after redirects
  std::string body;             // gzip already undone
  // Set when a response began to arrive (status line and headers) and the
  // exchange then failed: the connection broke in the body, the body went
  // over its size limit, or redirects went on too long. Since a response
  // came, sending again is not the answer; the caller reports this error.
  std::optional<Error> failure;
};

// Checks what can be checked without sending: the method, the URL's syntax
// (scheme, "//", host, port) and header names and values (no CR, LF or NUL,
// which would let a value start a header of its own). Such a request cannot
// be built, and sending it again would not help.
Status ValidateRequest(const Request& request);

// The canonical capitalisation of a header name: the first letter and each
// letter after a hyphen upper-case, the others lower-case ("flow-source" ->
// "Flow-Source"). A name that is not a valid token is returned unchanged.
std::string CanonicalHeaderName(std::string_view name);

// "GET https://host/path": what error texts name. The query string is left
// out because it carries the signature and the access key id.
std::string DescribeRequest(const Request& request);

struct HopTrace;

inline constexpr std::chrono::milliseconds kDefaultConnectTimeout{30'000};
// How long a TLS handshake may take unless a call allows more.
inline constexpr std::chrono::milliseconds kTlsHandshakeTimeout{10'000};

// How the attempts of one call are made.
struct TransportSettings {
  // For the TCP connection and a proxy's CONNECT tunnel.
  std::chrono::milliseconds connectTimeout = kDefaultConnectTimeout;
  // An attempt fails when, once the request is on its way, no byte of the
  // reply arrives for this long; none: it may wait for ever.
  std::optional<std::chrono::milliseconds> readTimeout;
  // Called with each request sent and what came back, for the debug trace.
  std::function<void(const HopTrace&)> observer;
  // For the TLS handshake after the connection is up; none: the
  // transport's own limit.
  std::optional<std::chrono::milliseconds> tlsHandshakeTimeout;
  // Never through a proxy, whatever the environment names (a link-local
  // service that a proxy cannot reach).
  bool direct = false;
};

// What an attempt that got no HTTP response means for the next one.
enum class FailureKind {
  // Nothing reached the server (name resolution, connecting, the TLS
  // handshake): sending again is safe.
  kNotSent,
  // The request may have reached the server before the exchange failed (a
  // reset, a time-out waiting for the reply): it may have been carried out.
  kMaybeSent,
  // No further attempt can change the outcome (an unsupported scheme, a
  // certificate that fails verification, an unusable proxy setting).
  kFinal,
};

// The one exchange the rest of the program sees. Send makes one attempt; an
// error from it means that no HTTP response came (name resolution,
// connection, TLS, I/O, an unsupported scheme).
struct HttpTransport {
  // An error here is final: the request cannot be sent at all.
  virtual Status Prepare(const Request& request) { return ValidateRequest(request); }
  // Settings for the following sends; a transport that cannot honour them
  // (a test's fake) ignores them.
  virtual void Configure(const TransportSettings&) {}
  virtual Result<Response> Send(const Request& request) = 0;
  // What the last Send's error means; a transport that cannot tell answers
  // kMaybeSent, the cautious answer.
  virtual FailureKind LastFailure() const { return FailureKind::kMaybeSent; }
  virtual ~HttpTransport() = default;
};

// Makes a new transport for one API call.
using TransportFactory = std::function<std::unique_ptr<HttpTransport>()>;

}  // namespace tarvo::http
