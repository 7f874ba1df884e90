#pragma once

// What shapes one API call besides its parameters: time-outs, the debug
// trace, another endpoint host, and credentials from the environment. All
// come from hidden root flags or TARVO_* variables; the flag wins, and when
// neither is given the call is made as it always was.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "base/Result.h"
#include "base/World.h"
#include "cli/FlagSet.h"
#include "http/HttpTransport.h"
#include "http/RetryingClient.h"
#include "openapi/Profile.h"

namespace tarvo::openapi {

// Adds the hidden flags --connect-timeout, --read-timeout, --debug,
// --endpoint and --max-attempts.
void AddCallFlags(cli::FlagSet& fs);

struct CallSettings {
  std::chrono::milliseconds connectTimeout = http::kDefaultConnectTimeout;
  std::optional<std::chrono::milliseconds> readTimeout;
  // The connect time-out when one above the TLS handshake's own limit (10 s)
  // was given; none: that limit.
  std::optional<std::chrono::milliseconds> tlsHandshakeTimeout;
  bool debug = false;
  std::string endpoint;  // --endpoint as given; "" when it was not
  int maxAttempts = http::kMaxAttempts;
};

// The flags of AddCallFlags, else TARVO_CONNECT_TIMEOUT, TARVO_READ_TIMEOUT,
// TARVO_DEBUG (on when exactly "1") and TARVO_MAX_ATTEMPTS. A bad value is an
// error naming the flag or the variable.
Result<CallSettings> ReadCallSettings(cli::FlagSet& fs, const Getenv& getenv);

// Seconds, fractions allowed, above 0 and at most 86400 (the decimal text
// compared, not a rounded number), rounded up to whole milliseconds; what:
// the flag or variable the value came from.
Result<std::chrono::milliseconds> ParseSeconds(std::string_view text, std::string_view what);

// A whole number of attempts from 1 to 10; what: the flag or variable the
// value came from.
Result<int> ParseAttempts(std::string_view text, std::string_view what);

// Checks a host name, an IPv4 address in dotted-quad form or a bracketed
// IPv6 address, with an optional port; what: the flag or variable the value
// came from. Other forms of IPv4 addresses ("127.1", "0x7f000001") are
// refused: libcurl would send them rewritten, not as they were signed.
Status CheckEndpoint(std::string_view value, std::string_view what);

// "TARVO_ENDPOINT_" and the product code upper-cased, "-" as "_".
std::string EndpointVariable(std::string_view productCode);

// The host to call instead of the catalogue's: --endpoint, else the
// product's variable; "" for none.
Result<std::string> EndpointFor(const CallSettings& settings, std::string_view productCode, const Getenv& getenv);

// Puts TARVO_ACCESS_KEY_ID, TARVO_ACCESS_KEY_SECRET and TARVO_REGION into
// the profile of an API call where no profile flag gave the field, unless
// --profile was given. One key variable without the other is an error
// (the region is still applied).
Status ApplyEnvironmentProfile(CallProfile& profile, cli::FlagSet& fs, const Getenv& getenv);

// Whether the call's key pair comes whole from profile flags and those
// variables, as ApplyEnvironmentProfile would take it, so that it needs no
// configuration file.
bool KeysOutsideProfile(cli::FlagSet& fs, const Getenv& getenv);

}  // namespace tarvo::openapi
