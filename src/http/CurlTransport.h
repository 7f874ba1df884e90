#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/World.h"
#include "http/HttpTransport.h"

namespace tarvo::http {

struct ProxySettings {
  std::string proxy;    // "" for a direct connection
  std::string noProxy;  // hosts reached directly, in the usual comma list
  std::string variable;  // the variable proxy came from
};

// Checks a proxy URL before it is used: [scheme://][userinfo@]host[:port],
// with a scheme libcurl speaks to proxies. The error names the variable and
// never the URL, which may hold a password.
Status CheckProxy(const ProxySettings& proxy);

// The proxy for a URL of this scheme: http_proxy or HTTP_PROXY for http,
// https_proxy or HTTPS_PROXY for https (the lower-case name first), and
// no_proxy or NO_PROXY. HTTP_PROXY is ignored when REQUEST_METHOD is set:
// a CGI program receives a client's "Proxy:" request header as HTTP_PROXY,
// and that client must not choose our proxy.
ProxySettings ProxyFromEnvironment(std::string_view scheme, const Getenv& getenv);

// A reply body larger than this, after gzip is undone, ends the exchange
// with an error: a small compressed reply cannot fill the memory.
inline constexpr std::size_t kMaxBodyBytes = std::size_t{128} << 20;
inline constexpr int kMaxRedirects = 10;

// Reads a clock that only moves forward, for the time-outs of a hop.
using MonotonicClock = std::function<std::chrono::steady_clock::time_point()>;

struct CurlOptions {
  // Proxy variables (see ProxyFromEnvironment) and SSL_CERT_FILE,
  // SSL_CERT_DIR, which name the trusted roots when set.
  Getenv getenv;
  std::string userAgent;  // "" for "tarvo/<version>"
  std::size_t maxBodyBytes = kMaxBodyBytes;
  std::string library = "libcurl.so.4";
  // How long a TLS handshake may take, counted from the moment the TCP
  // connection, or the proxy's CONNECT tunnel, is up; a call's
  // TransportSettings::tlsHandshakeTimeout overrides it.
  std::chrono::milliseconds tlsHandshakeTimeout = kTlsHandshakeTimeout;
  // The clock of the handshake and read time-outs.
  MonotonicClock monotonic = [] { return std::chrono::steady_clock::now(); };
};

// HTTP and HTTPS over libcurl, loaded at the first request. Sends reuse
// the connection of the sends before them where it is still open
// (keep-alive): one transport for a run makes one connection; connecting (TCP, a proxy's CONNECT tunnel) may take
// TransportSettings::connectTimeout (30 s), the TLS handshake after it at most
// tlsHandshakeTimeout; once the request is on its way, the reply may pause
// for TransportSettings::readTimeout at most (no limit by default): a pause before
// the reply's headers is an attempt without response, one after them ends
// the exchange with Response::failure. The whole exchange has no limit, and TCP keep-alive probes an idle connection
// every 30 s. TLS certificates and host names are always verified. Only
// http and https are ever spoken, also after a redirect. Redirects are
// followed up to kMaxRedirects, and only to the same origin (scheme, host
// and port): one to another ends the exchange with Response::failure. 301,
// 302 (for POST) and 303 continue as GET without body. HTTP/2 is used where
// a TLS server offers it. Error texts never show the userinfo of a URL.
class CurlTransport : public HttpTransport {
 public:
  explicit CurlTransport(CurlOptions options);
  CurlTransport(const CurlTransport&) = delete;
  CurlTransport& operator=(const CurlTransport&) = delete;

  // Validates the request and loads libcurl.
  Status Prepare(const Request& request) override;
  void Configure(const TransportSettings& settings) override { settings_ = settings; }
  Result<Response> Send(const Request& request) override;
  FailureKind LastFailure() const override { return lastFailure_; }

 private:
  Result<Response> follow(const Request& request);
  // error with the userinfo of every URL in its text, and of the proxies in
  // use, redacted: messages never show a proxy's password.
  Error scrubbed(Error error) const;

  struct Handles;
  struct HandlesDeleter {
    void operator()(Handles* handles) const;
  };

  CurlOptions options_;
  TransportSettings settings_;
  FailureKind lastFailure_ = FailureKind::kMaybeSent;
  // Made at the first send and kept: the multi handle holds the open
  // connections.
  std::unique_ptr<Handles, HandlesDeleter> handles_;
};

}  // namespace tarvo::http
