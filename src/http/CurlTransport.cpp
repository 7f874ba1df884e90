#include "http/CurlTransport.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <utility>

#include "base/Strings.h"
#include "http/CurlLibrary.h"
#include "http/Trace.h"
#include "http/Url.h"

namespace tarvo::http {
namespace {

constexpr long kKeepAliveSeconds = 30;

bool isSpokenScheme(const std::string& scheme) { return scheme == "http" || scheme == "https"; }

constexpr const char* kProxySchemes[] = {"http", "https", "socks4", "socks4a", "socks5", "socks5h"};

// The server's certificate did not verify, or the trusted roots could not be
// read: the same roots give the same answer next time.
bool isCertificateFailure(CURLcode code) {
  return code == CURLE_PEER_FAILED_VERIFICATION || code == CURLE_SSL_CACERT_BADFILE;
}

bool isRedirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool sameName(std::string_view a, std::string_view b) { return ToLower(a) == ToLower(b); }

void eraseHeaders(std::vector<Header>& headers, std::initializer_list<std::string_view> names) {
  std::erase_if(headers, [&](const Header& header) {
    return std::any_of(names.begin(), names.end(),
                       [&](std::string_view name) { return sameName(header.name, name); });
  });
}

bool hasHeader(const std::vector<Header>& headers, std::string_view name) {
  return std::any_of(headers.begin(), headers.end(),
                     [&](const Header& header) { return sameName(header.name, name); });
}

std::string sizeText(std::size_t bytes) {
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  if (bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
  return std::to_string(bytes) + " bytes";
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) {
    s.remove_suffix(1);
  }
  return s;
}

// One request of a possible redirect chain.
struct Hop {
  std::string method;
  std::string url;
  Url parsed;
  std::vector<Header> headers;
  std::string body;

  std::string describe() const { return method + " " + parsed.Redacted(); }
};

// What libcurl's callbacks collect during one hop.
struct HopState {
  std::size_t limit = 0;
  std::vector<Header> headers;
  std::string body;
  int status = 0;
  std::size_t declaredLength = 0;  // Content-Length of the final response, if given
  bool headersDone = false;  // the final (non-1xx) header block has ended
  bool overLimit = false;
  std::vector<std::string> rawHead;  // the final response's lines, for the trace
};

size_t onHeader(char* data, size_t size, size_t count, void* user) {
  auto& state = *static_cast<HopState*>(user);
  const size_t length = size * count;
  std::string_view line(data, length);
  if (line.substr(0, 5) == "HTTP/") {
    // A new response: an interim 1xx, or the next one after it.
    state.headers.clear();
    state.rawHead.assign(1, std::string(line));
    state.headersDone = false;
    state.declaredLength = 0;
    size_t space = line.find(' ');
    state.status = 0;
    for (size_t i = space + 1; space != std::string_view::npos && i < line.size() && line[i] >= '0' &&
                               line[i] <= '9';
         ++i) {
      state.status = state.status * 10 + (line[i] - '0');
    }
    return length;
  }
  if (state.headersDone) return length;  // trailers
  state.rawHead.emplace_back(line);
  std::string_view content = trim(line);
  if (content.empty()) {
    if (state.status >= 200) state.headersDone = true;
  } else if (line[0] == ' ' || line[0] == '\t') {
    if (!state.headers.empty()) state.headers.back().value += " " + std::string(content);
  } else if (size_t colon = content.find(':'); colon != std::string_view::npos) {
    Header header{std::string(content.substr(0, colon)), std::string(trim(content.substr(colon + 1)))};
    if (sameName(header.name, "Content-Length")) {
      state.declaredLength = std::strtoull(header.value.c_str(), nullptr, 10);
    }
    state.headers.push_back(std::move(header));
  }
  return length;
}

size_t onBody(char* data, size_t size, size_t count, void* user) {
  auto& state = *static_cast<HopState*>(user);
  const size_t length = size * count;
  if (length > state.limit - state.body.size()) {
    state.overLimit = true;
    return 0;  // anything but `length` makes libcurl stop the transfer
  }
  if (state.body.empty()) {
    // One allocation instead of a growing string's many copies of a large
    // body. Compressed replies declare less than they decode to; the string
    // grows from there.
    state.body.reserve(std::min(state.declaredLength, state.limit));
  }
  state.body.append(data, length);
  return length;
}

// Watches the TLS handshake of one hop. Its clock starts when the TCP
// connection is up or, through a proxy, when the proxy has answered the
// CONNECT request, and it stops when the handshake is done.
struct HandshakeWatch {
  bool tunnelled = false;  // a CONNECT request went out
  std::optional<std::chrono::steady_clock::time_point> started;
  bool done = false;
};

// Watches the pauses of the reply: its clock starts when the request goes
// out and restarts with every byte sent or received after that.
struct ReadWatch {
  std::optional<std::chrono::steady_clock::time_point> last;
  bool timedOut = false;
};

// What libcurl reports of one hop's traffic.
struct Traffic {
  const MonotonicClock* clock = nullptr;
  HandshakeWatch handshake;
  ReadWatch read;
  bool keep = false;  // collect the request for the trace
  std::string requestHead;
  std::string requestBody;
};

// Notes a CONNECT request, the moments bytes move, and, for the trace, the
// request as sent; libcurl's other traces are dropped.
int onDebug(CURL*, curl_infotype type, char* data, size_t size, void* user) {
  auto& traffic = *static_cast<Traffic*>(user);
  const std::string_view text(data, size);
  const auto now = (*traffic.clock)();
  switch (type) {
    case CURLINFO_HEADER_OUT:
      if (text.starts_with("CONNECT ")) {
        traffic.handshake.tunnelled = true;
        break;
      }
      traffic.read.last = now;
      if (traffic.keep) traffic.requestHead.append(text);
      break;
    case CURLINFO_DATA_OUT:
      if (traffic.read.last) traffic.read.last = now;
      if (traffic.keep) traffic.requestBody.append(text);
      break;
    case CURLINFO_HEADER_IN:
    case CURLINFO_DATA_IN:
      if (traffic.read.last) traffic.read.last = now;
      break;
    default:
      break;
  }
  return 0;
}

// Brings the watch up to date with what libcurl has reached so far.
void observe(const CurlLibrary& curl, CURL* handle, const MonotonicClock& clock, HandshakeWatch& watch) {
  curl_off_t appConnect = 0;
  curl_off_t preTransfer = 0;
  curl.easy_getinfo(handle, CURLINFO_APPCONNECT_TIME_T, &appConnect);
  curl.easy_getinfo(handle, CURLINFO_PRETRANSFER_TIME_T, &preTransfer);
  if (appConnect > 0 || preTransfer > 0) {
    watch.done = true;
    return;
  }
  bool up = false;
  if (watch.tunnelled) {
    long connectStatus = 0;
    curl.easy_getinfo(handle, CURLINFO_HTTP_CONNECTCODE, &connectStatus);
    up = connectStatus != 0;
  } else {
    // Set once a TCP connection stands (to the proxy, when there is one).
    char* peer = nullptr;
    curl.easy_getinfo(handle, CURLINFO_PRIMARY_IP, &peer);
    up = peer != nullptr && peer[0] != 0;
  }
  if (!up) {
    watch.started.reset();  // the proxy's connection, before its CONNECT went out
  } else if (!watch.started) {
    watch.started = clock();
  }
}

// Applies options in order and keeps the first failure.
class OptionSetter {
 public:
  OptionSetter(const CurlLibrary& curl, CURL* handle) : curl_(curl), handle_(handle) {}

  template <class T>
  void operator()(CURLoption option, T value) {
    if (code_ == CURLE_OK) code_ = curl_.easy_setopt(handle_, option, value);
  }
  // For what an older or smaller libcurl may lack without harm.
  template <class T>
  bool optional(CURLoption option, T value) {
    return curl_.easy_setopt(handle_, option, value) == CURLE_OK;
  }
  CURLcode code() const { return code_; }

 private:
  const CurlLibrary& curl_;
  CURL* handle_;
  CURLcode code_ = CURLE_OK;
};

struct SlistDeleter {
  const CurlLibrary* curl;
  void operator()(curl_slist* list) const { curl->slist_free_all(list); }
};
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

// The given headers, plus the empty forms that keep libcurl from adding
// Accept: */*, Expect: 100-continue and a form Content-Type of its own.
Result<Slist> headerList(const CurlLibrary& curl, const Hop& hop) {
  Slist list(nullptr, SlistDeleter{&curl});
  auto append = [&](const std::string& line) {
    curl_slist* grown = curl.slist_append(list.get(), line.c_str());
    if (grown == nullptr) return false;
    list.release();
    list.reset(grown);
    return true;
  };
  bool ok = true;
  for (const Header& header : hop.headers) {
    std::string name = CanonicalHeaderName(header.name);
    // "Name;" is how libcurl is told to send a header with an empty value.
    ok = ok && append(header.value.empty() ? name + ";" : name + ": " + header.value);
  }
  for (const char* name : {"Accept", "Expect", "Content-Type"}) {
    if (!hasHeader(hop.headers, name)) ok = ok && append(std::string(name) + ":");
  }
  if (!ok) return Error::Plain(hop.describe() + ": out of memory for the header list");
  return list;
}

Result<Hop> nextHop(const Hop& from, long status, const std::string& location) {
  Result<Url> url = ParseUrl(location);
  if (!url.ok()) return Error::Plain(from.describe() + ": redirect to an unusable URL: " + url.error().text);
  if (!isSpokenScheme(url->scheme)) {
    return Error::Plain(from.describe() + ": redirect to unsupported protocol scheme \"" + url->scheme + "\"");
  }
  // A signed request carries the key id and the signature in its query, its
  // body and its headers, all meant for one server: another never sees them.
  if (url->Origin() != from.parsed.Origin()) {
    return Error::Plain(from.describe() + ": redirected to " + url->Origin() +
                        " (not the same scheme, host and port), not followed");
  }
  Hop next = from;
  next.url = location;
  next.parsed = std::move(url.value());
  if ((status == 303 && from.method != "HEAD") ||
      ((status == 301 || status == 302) && from.method == "POST")) {
    next.method = "GET";
    next.body.clear();
    eraseHeaders(next.headers, {"Content-Type", "Content-Length"});
  }
  return next;
}

// libcurl's own transfer loop, with a look at the handshake and at the
// reply's pauses after every step: the connect time-out alone would let a
// server that never answers the ClientHello hold the attempt for all of it,
// and libcurl's low-speed limit counts whole seconds only.
Result<CURLcode> perform(const CurlLibrary& curl, CURLM* multi, CURL* handle, Traffic& traffic,
                         std::chrono::milliseconds limit, std::optional<std::chrono::milliseconds> readLimit) {
  HandshakeWatch& handshake = traffic.handshake;
  if (CURLMcode added = curl.multi_add_handle(multi, handle); added != CURLM_OK) {
    return Error::Plain(std::string("cannot start libcurl: ") + curl.multi_strerror(added));
  }
  struct Detach {
    const CurlLibrary& curl;
    CURLM* multi;
    CURL* handle;
    ~Detach() { curl.multi_remove_handle(multi, handle); }
  } detach{curl, multi, handle};

  for (int running = 1;;) {
    if (CURLMcode step = curl.multi_perform(multi, &running); step != CURLM_OK) {
      return Error::Plain(std::string("libcurl failed: ") + curl.multi_strerror(step));
    }
    if (running == 0) break;
    int waitMs = 1000;
    if (!handshake.done) {
      observe(curl, handle, *traffic.clock, handshake);
      if (!handshake.done && handshake.started) {
        const auto spent = (*traffic.clock)() - *handshake.started;
        if (spent >= limit) {
          return Error::Plain("TLS handshake timed out after " + std::to_string(limit.count()) +
                              " milliseconds");
        }
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(limit - spent).count();
        waitMs = static_cast<int>(std::min<long long>(waitMs, left));
      }
    }
    if (readLimit && traffic.read.last) {
      const auto quiet = (*traffic.clock)() - *traffic.read.last;
      if (quiet >= *readLimit) {
        traffic.read.timedOut = true;
        return Error::Plain("read timed out: no data for " + std::to_string(readLimit->count()) +
                            " milliseconds");
      }
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*readLimit - quiet).count();
      waitMs = static_cast<int>(std::min<long long>(waitMs, left));
    }
    if (CURLMcode waited = curl.multi_poll(multi, nullptr, 0, waitMs, nullptr); waited != CURLM_OK) {
      return Error::Plain(std::string("libcurl failed: ") + curl.multi_strerror(waited));
    }
  }
  int left = 0;
  while (CURLMsg* message = curl.multi_info_read(multi, &left)) {
    if (message->msg == CURLMSG_DONE && message->easy_handle == handle) return message->data.result;
  }
  return Error::Plain("libcurl ended the transfer without a result");
}

std::optional<long long> elapsed(const CurlLibrary& curl, CURL* handle, CURLINFO what) {
  curl_off_t micros = 0;
  if (curl.easy_getinfo(handle, what, &micros) != CURLE_OK || micros <= 0) return std::nullopt;
  return static_cast<long long>(micros);
}

HopTrace traceOf(const CurlLibrary& curl, CURL* handle, Traffic& traffic, const HopState& state) {
  HopTrace trace;
  trace.requestHead = std::move(traffic.requestHead);
  trace.requestBody = std::move(traffic.requestBody);
  trace.replyHead = state.rawHead;
  if (state.headersDone) trace.bodyBytes = state.body.size();
  trace.timings.nameLookup = elapsed(curl, handle, CURLINFO_NAMELOOKUP_TIME_T);
  trace.timings.connect = elapsed(curl, handle, CURLINFO_CONNECT_TIME_T);
  trace.timings.tls = elapsed(curl, handle, CURLINFO_APPCONNECT_TIME_T);
  trace.timings.firstByte = elapsed(curl, handle, CURLINFO_STARTTRANSFER_TIME_T);
  trace.timings.total = elapsed(curl, handle, CURLINFO_TOTAL_TIME_T);
  return trace;
}

// What a hop's set-up needs besides the hop itself.
struct HopSetup {
  const CurlOptions& options;
  const TransportSettings& settings;
  const ProxySettings& proxy;
  curl_slist* headers;
  char* errorText;
  HopState& state;
  Traffic& traffic;
};

// Sets every option of one hop on handle, which has just been reset.
CURLcode setUpHop(const CurlLibrary& curl, CURL* handle, const Hop& hop, const HopSetup& with) {
  const CurlOptions& options = with.options;
  OptionSetter set(curl, handle);
  set(CURLOPT_ERRORBUFFER, with.errorText);
  set(CURLOPT_URL, hop.url.c_str());
  // Never another protocol: a file:// URL must not read a local file.
  if (!set.optional(CURLOPT_PROTOCOLS_STR, "http,https")) {
    set(CURLOPT_PROTOCOLS, static_cast<long>(CURLPROTO_HTTP | CURLPROTO_HTTPS));
  }
  if (!set.optional(CURLOPT_REDIR_PROTOCOLS_STR, "http,https")) {
    set(CURLOPT_REDIR_PROTOCOLS, static_cast<long>(CURLPROTO_HTTP | CURLPROTO_HTTPS));
  }
  // Redirects are followed here, hop by hop, so that each hop gets the
  // proxy of its own scheme.
  set(CURLOPT_FOLLOWLOCATION, 0L);
  set(CURLOPT_PATH_AS_IS, 1L);
  set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(with.settings.connectTimeout.count()));
  set(CURLOPT_TCP_KEEPALIVE, 1L);
  set(CURLOPT_TCP_KEEPIDLE, kKeepAliveSeconds);
  set(CURLOPT_TCP_KEEPINTVL, kKeepAliveSeconds);
  set(CURLOPT_ACCEPT_ENCODING, "gzip");
  set.optional(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
  set(CURLOPT_SSL_VERIFYPEER, 1L);
  set(CURLOPT_SSL_VERIFYHOST, 2L);
  set(CURLOPT_PROXY_SSL_VERIFYPEER, 1L);
  set(CURLOPT_PROXY_SSL_VERIFYHOST, 2L);
  const std::string certFile = options.getenv("SSL_CERT_FILE");
  const std::string certDir = options.getenv("SSL_CERT_DIR");
  // libcurl copies the strings it is given.
  if (!certFile.empty()) {
    set(CURLOPT_CAINFO, certFile.c_str());
    set(CURLOPT_PROXY_CAINFO, certFile.c_str());
  }
  if (!certDir.empty()) {
    set(CURLOPT_CAPATH, certDir.c_str());
    set(CURLOPT_PROXY_CAPATH, certDir.c_str());
  }
  // Set even when empty: libcurl would otherwise read the environment
  // itself, with rules of its own.
  set(CURLOPT_PROXY, with.proxy.proxy.c_str());
  set(CURLOPT_NOPROXY, with.proxy.noProxy.c_str());
  set(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  set(CURLOPT_USERAGENT, options.userAgent.c_str());
  set(CURLOPT_HTTPHEADER, with.headers);
  if (hop.method == "GET" && hop.body.empty()) {
    set(CURLOPT_HTTPGET, 1L);
  } else if (hop.method == "HEAD" && hop.body.empty()) {
    set(CURLOPT_NOBODY, 1L);
  } else {
    if (hop.method == "POST") {
      set(CURLOPT_POST, 1L);
    } else {
      set(CURLOPT_CUSTOMREQUEST, hop.method.c_str());
    }
    if (hop.method == "POST" || !hop.body.empty()) {
      set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(hop.body.size()));
      set(CURLOPT_POSTFIELDS, hop.body.data());
    }
  }
  set(CURLOPT_HEADERFUNCTION, static_cast<curl_write_callback>(onHeader));
  set(CURLOPT_HEADERDATA, static_cast<void*>(&with.state));
  set(CURLOPT_WRITEFUNCTION, static_cast<curl_write_callback>(onBody));
  set(CURLOPT_WRITEDATA, static_cast<void*>(&with.state));
  set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxBodyBytes));
  set(CURLOPT_DEBUGFUNCTION, onDebug);
  set(CURLOPT_DEBUGDATA, static_cast<void*>(&with.traffic));
  set(CURLOPT_VERBOSE, 1L);  // only for onDebug, which prints nothing
  return set.code();
}

// What one hop came to: the response or error to return, or the hop to
// make next.
struct HopResult {
  std::optional<Result<Response>> outcome;
  std::optional<Hop> next;
  std::optional<FailureKind> failure;  // what the error means, when it is known here
};

HopResult hopResult(const CurlLibrary& curl, CURL* handle, const Hop& hop, int redirects,
                    const Result<CURLcode>& performed, const char* errorText, HopState& state, const Traffic& traffic,
                    std::size_t maxBodyBytes) {
  long status = 0;
  curl.easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
  auto response = [&](std::optional<Error> failure) {
    return HopResult{
        Response{static_cast<int>(status), std::move(state.headers), std::move(state.body), std::move(failure)},
        std::nullopt, std::nullopt};
  };
  if (!performed.ok()) {
    Error error = Error::Plain(hop.describe() + ": " + performed.error().text);
    // A reply that stalls in its body came; sending again is not the answer.
    if (traffic.read.timedOut && state.headersDone) return response(std::move(error));
    return HopResult{Result<Response>(std::move(error)), std::nullopt, std::nullopt};
  }
  const CURLcode code = performed.value();
  if (code != CURLE_OK) {
    const bool tooLarge = state.overLimit || code == CURLE_FILESIZE_EXCEEDED;
    std::string why = tooLarge            ? "reply body larger than " + sizeText(maxBodyBytes)
                      : errorText[0] != 0 ? std::string(errorText)
                                          : std::string(curl.easy_strerror(code));
    std::optional<FailureKind> kind;
    if (isCertificateFailure(code)) {
      kind = FailureKind::kFinal;
      why +=
          "; the trusted root certificates come from SSL_CERT_FILE (a file) or SSL_CERT_DIR (a directory) "
          "when set, else from the system's store";
    }
    Error error = Error::Plain(hop.describe() + ": " + why);
    if (tooLarge || state.headersDone) return response(std::move(error));
    return HopResult{Result<Response>(std::move(error)), std::nullopt, kind};
  }
  if (isRedirect(status)) {
    char* location = nullptr;
    curl.easy_getinfo(handle, CURLINFO_REDIRECT_URL, &location);
    if (location != nullptr) {
      if (redirects == kMaxRedirects) {
        return response(
            Error::Plain(hop.describe() + ": stopped after " + std::to_string(kMaxRedirects) + " redirects"));
      }
      Result<Hop> next = nextHop(hop, status, location);
      if (!next.ok()) return response(next.error());
      return HopResult{std::nullopt, std::move(next.value()), std::nullopt};
    }
  }
  return response(std::nullopt);
}

}  // namespace

ProxySettings ProxyFromEnvironment(std::string_view scheme, const Getenv& getenv) {
  ProxySettings settings;
  auto take = [&](const char* variable) {
    settings.proxy = getenv(variable);
    if (!settings.proxy.empty()) settings.variable = variable;
  };
  if (scheme == "https") {
    take("https_proxy");
    if (settings.proxy.empty()) take("HTTPS_PROXY");
  } else if (scheme == "http") {
    take("http_proxy");
    if (settings.proxy.empty() && getenv("REQUEST_METHOD").empty()) take("HTTP_PROXY");
  }
  settings.noProxy = getenv("no_proxy");
  if (settings.noProxy.empty()) settings.noProxy = getenv("NO_PROXY");
  return settings;
}

struct CurlTransport::Handles {
  const CurlLibrary* curl;
  CURL* easy;
  CURLM* multi;
};

// The multi handle first: it closes the connections it holds.
void CurlTransport::HandlesDeleter::operator()(Handles* handles) const {
  if (handles->multi != nullptr) handles->curl->multi_cleanup(handles->multi);
  if (handles->easy != nullptr) handles->curl->easy_cleanup(handles->easy);
  delete handles;
}

CurlTransport::CurlTransport(CurlOptions options) : options_(std::move(options)) {
  if (!options_.getenv) options_.getenv = [](const std::string&) { return std::string(); };
  if (options_.userAgent.empty()) options_.userAgent = "tarvo/" TARVO_HTTP_VERSION;
}

Status CurlTransport::Prepare(const Request& request) {
  if (Status valid = ValidateRequest(request); !valid.ok()) return scrubbed(valid.error());
  Result<const CurlLibrary*> curl = LoadCurlLibrary(options_.library);
  if (!curl.ok()) return scrubbed(curl.error());
  return Success();
}

Status CheckProxy(const ProxySettings& proxy) {
  if (proxy.proxy.empty()) return Success();
  auto bad = [&](const std::string& why) {
    return Error::Plain("proxy of " + proxy.variable + ": " + why + "; correct the variable or unset it");
  };
  std::string text = proxy.proxy;
  if (text.find("://") == std::string::npos) text = "http://" + text;  // libcurl's default
  Result<Url> url = ParseUrl(text);
  if (!url.ok()) {
    // The reason alone: the text before it is the URL, password and all.
    const std::string& error = url.error().text;
    const size_t reason = error.rfind("\": ");
    return bad("not a URL (" + (reason == std::string::npos ? error : error.substr(reason + 3)) + ")");
  }
  for (const char* scheme : kProxySchemes) {
    if (url->scheme == scheme) {
      if (url->host.empty() || url->host == "[]") return bad("not a URL (missing host)");
      return Success();
    }
  }
  return bad("unknown scheme " + Quote(url->scheme) + ", want http, https, socks4, socks4a, socks5 or socks5h");
}

Error CurlTransport::scrubbed(Error error) const {
  // libcurl quotes a proxy it cannot use as it was given, password included;
  // such a text need not look like a URL at all ("ann:pw@proxy:3128").
  for (const char* scheme : {"http", "https"}) {
    const std::string proxy = ProxyFromEnvironment(scheme, options_.getenv).proxy;
    if (proxy.find('@') == std::string::npos) continue;
    const std::string redacted = RedactUserinfo(proxy);
    for (size_t at = error.text.find(proxy); at != std::string::npos;
         at = error.text.find(proxy, at + redacted.size())) {
      error.text.replace(at, proxy.size(), redacted);
    }
  }
  error.text = RedactUrls(error.text);
  return error;
}

Result<Response> CurlTransport::Send(const Request& request) {
  lastFailure_ = FailureKind::kMaybeSent;
  Result<Response> result = follow(request);
  if (!result.ok()) return scrubbed(result.error());
  lastFailure_ = FailureKind::kMaybeSent;
  if (result->failure) result->failure = scrubbed(*result->failure);
  return result;
}

Result<Response> CurlTransport::follow(const Request& request) {
  lastFailure_ = FailureKind::kFinal;
  if (Status prepared = Prepare(request); !prepared.ok()) return prepared.error();
  const CurlLibrary& curl = *LoadCurlLibrary(options_.library).value();

  Hop hop{request.method, request.url, ParseUrl(request.url).value(), request.headers, request.body};
  if (!isSpokenScheme(hop.parsed.scheme)) {
    return Error::Plain(hop.describe() + ": unsupported protocol scheme \"" + hop.parsed.scheme + "\"");
  }
  lastFailure_ = FailureKind::kNotSent;

  // One handle and one connection cache for every send of this transport:
  // the pages and calls of a run, and a redirect to the same server, reuse
  // the connection.
  if (handles_ == nullptr) handles_.reset(new Handles{&curl, curl.easy_init(), curl.multi_init()});
  if (handles_->easy == nullptr || handles_->multi == nullptr) {
    handles_.reset();
    return Error::Plain(hop.describe() + ": cannot create a libcurl handle");
  }
  CURL* handle = handles_->easy;
  // The options point into this hop's state: none outlives it. The
  // connections stay with the multi handle.
  struct Reset {
    const CurlLibrary& curl;
    CURL* handle;
    ~Reset() { curl.easy_reset(handle); }
  } reset{curl, handle};

  for (int redirects = 0;; ++redirects) {
    HopState state;
    Traffic traffic;
    traffic.clock = &options_.monotonic;
    traffic.handshake.done = hop.parsed.scheme != "https";
    traffic.keep = static_cast<bool>(settings_.observer);
    state.limit = options_.maxBodyBytes;
    char errorText[CURL_ERROR_SIZE] = "";
    Result<Slist> headers = headerList(curl, hop);
    if (!headers.ok()) return headers.error();
    const ProxySettings proxy =
        settings_.direct ? ProxySettings{} : ProxyFromEnvironment(hop.parsed.scheme, options_.getenv);
    if (Status usable = CheckProxy(proxy); !usable.ok()) {
      lastFailure_ = FailureKind::kFinal;
      return usable.error();
    }

    curl.easy_reset(handle);
    const HopSetup setup{options_, settings_, proxy, headers->get(), errorText, state, traffic};
    if (CURLcode code = setUpHop(curl, handle, hop, setup); code != CURLE_OK) {
      return Error::Plain(hop.describe() + ": cannot set up libcurl: " + curl.easy_strerror(code));
    }

    Result<CURLcode> performed =
        perform(curl, handles_->multi, handle, traffic,
                settings_.tlsHandshakeTimeout.value_or(options_.tlsHandshakeTimeout), settings_.readTimeout);
    if (settings_.observer) settings_.observer(traceOf(curl, handle, traffic, state));
    if (traffic.read.last) lastFailure_ = FailureKind::kMaybeSent;
    HopResult result =
        hopResult(curl, handle, hop, redirects, performed, errorText, state, traffic, options_.maxBodyBytes);
    curl.easy_reset(handle);
    if (result.failure) lastFailure_ = *result.failure;
    if (result.next) {
      hop = std::move(*result.next);
      continue;
    }
    return std::move(*result.outcome);
  }
}

}  // namespace tarvo::http
