/*
 * Registers the hidden call flags, checks and parses their values, and builds one call's settings
 * and environment credentials from them. ReadCallSettings and ApplyEnvironmentProfile read the
 * FlagSet through Get and Assigned, so AddCallFlags must have added the flags to it first, or Get
 * returns null and only the variables count. A flag wins over its TARVO_* variable, and an empty
 * variable counts as unset. Each refused value becomes an Error whose text names the flag or
 * variable it came from, built by invalid.
 */
#include "openapi/CallSettings.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/Strings.h"
#include "http/Url.h"
#include "i18n/Text.h"

namespace tarvo::openapi {
namespace {

std::shared_ptr<cli::Flag> hidden(const char* name, cli::AssignedMode mode, const char* en, const char* zh) {
  return cli::NewHiddenFlag(name, "caller", mode, i18n::T(en, zh));
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isLabelChar(char c) {
  return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// Total length is at most 253, and each dot-separated label is 1 to 63 letters, digits or hyphens,
// with no hyphen at either end; "a..b" and a trailing dot give an empty label and are refused.
bool isHostName(std::string_view host) {
  if (host.empty() || host.size() > 253) return false;
  size_t start = 0;
  while (true) {
    size_t dot = host.find('.', start);
    std::string_view label = host.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
    for (char c : label) {
      if (!isLabelChar(c)) return false;
    }
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// A label that libcurl reads as a number: decimal digits (octal with a
// leading zero) or "0x" and hexadecimal digits.
bool isNumberLabel(std::string_view label) {
  // An empty label passes the decimal loop, so "1..2" counts as numeric and is then refused by
  // inet_pton.
  if (label.size() >= 2 && label[0] == '0' && (label[1] == 'x' || label[1] == 'X')) {
    for (char c : label.substr(2)) {
      if (!isHexDigit(c)) return false;
    }
    return true;
  }
  for (char c : label) {
    if (!isDigit(c)) return false;
  }
  return true;
}

// A host whose labels are all numbers is an IPv4 address to libcurl, which
// sends it in dotted-quad form ("0x7f.1" goes out as 127.0.0.1): only that
// form can be signed as it is sent.
bool looksNumeric(std::string_view host) {
  size_t start = 0;
  while (true) {
    const size_t dot = host.find('.', start);
    if (!isNumberLabel(host.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start))) {
      return false;
    }
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

// The copy gives inet_pton the terminating null a string_view lacks; 16 bytes hold an IPv6
// address. For AF_INET only four dotted decimal parts pass, so "127.1" is numeric but refused.
bool isAddress(int family, std::string_view text) {
  unsigned char buffer[16];
  return ::inet_pton(family, std::string(text).c_str(), buffer) == 1;
}

// The value is shown without the userinfo a URL given by mistake would
// carry, and cut short.
std::string invalid(std::string_view value, std::string_view what, std::string_view want) {
  return "invalid value " + http::Quote(EchoText(http::RedactUserinfo(value))) + " for " + std::string(what) + ": " +
         std::string(want);
}

}  // namespace

void AddCallFlags(cli::FlagSet& fs) {
  fs.Add(hidden("connect-timeout", cli::AssignedOnce,
                "use `--connect-timeout <seconds>` to limit connecting (default 30)",
                "使用 `--connect-timeout <seconds>` 限制建立连接的时间（默认 30 秒）"));
  fs.Add(hidden("read-timeout", cli::AssignedOnce,
                "use `--read-timeout <seconds>` to fail an attempt when the reply pauses that long",
                "使用 `--read-timeout <seconds>` 在应答停顿超过该时间时放弃本次尝试"));
  fs.Add(hidden("debug", cli::AssignedNone, "add `--debug` to trace every attempt on standard error",
                "使用 `--debug` 在标准错误输出上跟踪每次请求"));
  fs.Add(hidden("endpoint", cli::AssignedOnce, "use `--endpoint <host[:port]>` to call another host",
                "使用 `--endpoint <host[:port]>` 指定调用的主机"));
  fs.Add(hidden("max-attempts", cli::AssignedOnce,
                "use `--max-attempts <1-10>` to limit the attempts of a call when throttled or failing (default 3)",
                "使用 `--max-attempts <1-10>` 限制调用在被限流或失败时的尝试次数（默认 3 次）"));
}

Result<std::chrono::milliseconds> ParseSeconds(std::string_view text, std::string_view what) {
  const std::string_view want = "want seconds above 0 and at most 86400, such as 2.5";
  if (!ParseDecimal(text) || !DecimalWithin(text, "86400")) return Error::Plain(invalid(text, what, want));
  const size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  // Whole milliseconds, rounded up, in exact decimal arithmetic.
  long long millis = 0;
  // "1.2345" traces as: whole gives 1, the first three fraction digits give 1234, and the nonzero
  // "5" after them rounds up to 1235. "2.5" pads to 2500.
  for (char c : whole) millis = millis * 10 + (c - '0');
  for (size_t i = 0; i < 3; ++i) millis = millis * 10 + (i < fraction.size() ? fraction[i] - '0' : 0);
  if (fraction.size() > 3 && fraction.substr(3).find_first_not_of('0') != std::string_view::npos) ++millis;
  // The floor of 1 keeps a tiny value such as "0.0001" from becoming 0 ms: it is 0 before rounding
  // and 1 after.
  return std::chrono::milliseconds(std::max<long long>(1, millis));
}

Result<int> ParseAttempts(std::string_view text, std::string_view what) {
  // At most two digits reach atoi, so it cannot overflow; "05" gives 5, "007" and "" give 0 and
  // are refused.
  const bool digits =
      !text.empty() && text.size() <= 2 && std::all_of(text.begin(), text.end(), [](char c) { return isDigit(c); });
  const int value = digits ? std::atoi(std::string(text).c_str()) : 0;
  if (value < 1 || value > http::kMostAttempts) {
    return Error::Plain(invalid(text, what, "want a whole number from 1 to " + std::to_string(http::kMostAttempts)));
  }
  return value;
}

Status CheckEndpoint(std::string_view value, std::string_view what) {
  const std::string_view want =
      "want a host name, an IPv4 address or a bracketed IPv6 address, with an optional port";
  auto bad = [&] { return Error::Plain(invalid(value, what, want)); };
  std::string_view host = value;
  std::string_view port;
  bool hasPort = false;
  if (value.starts_with("[")) {
    const size_t close = value.find(']');
    if (close == std::string_view::npos) return bad();
    host = value.substr(1, close - 1);
    // "[::1]:8443" gives host "::1" and port "8443"; "[]" leaves an empty host that inet_pton
    // refuses, and a zone suffix with '%' is refused even if it parses.
    if (!isAddress(AF_INET6, host) || host.find('%') != std::string_view::npos) return bad();
    std::string_view rest = value.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return bad();
      hasPort = true;
      port = rest.substr(1);
    }
  } else {
    // The first colon splits host from port, so an unbracketed IPv6 address such as "::1" leaves
    // an empty host, which is then refused.
    const size_t colon = value.find(':');
    if (colon != std::string_view::npos) {
      host = value.substr(0, colon);
      hasPort = true;
      port = value.substr(colon + 1);
    }
    // An empty host counts as numeric here and fails inet_pton.
    if (looksNumeric(host) ? !isAddress(AF_INET, host) : !isHostName(host)) return bad();
  }
  if (hasPort) {
    // Five digits at most keep strtol in range; "08080" is 8080 and passes, while "0" and "65536"
    // are refused.
    if (port.empty() || port.size() > 5) return bad();
    for (char c : port) {
      if (!isDigit(c)) return bad();
    }
    const long number = std::strtol(std::string(port).c_str(), nullptr, 10);
    if (number < 1 || number > 65535) return bad();
  }
  return Success();
}

Result<CallSettings> ReadCallSettings(cli::FlagSet& fs, const Getenv& getenv) {
  CallSettings settings;
  struct Timeout {
    const char* flag;
    const char* variable;
    bool isConnect;
  };
  for (const Timeout& t : {Timeout{"connect-timeout", "TARVO_CONNECT_TIMEOUT", true},
                           Timeout{"read-timeout", "TARVO_READ_TIMEOUT", false}}) {
    std::string text;
    std::string what;
    // A flag given on the command line wins even when the variable is also set; what names the
    // source for the error text.
    if (cli::Flag* f = fs.Get(t.flag); f != nullptr && f->IsAssigned()) {
      text = f->GetValue().first;
      what = std::string("--") + t.flag;
    } else {
      text = getenv(t.variable);
      // An empty variable counts as unset and leaves the default.
      if (text.empty()) continue;
      what = t.variable;
    }
    auto value = ParseSeconds(text, what);
    if (!value.ok()) return value.error();
    if (t.isConnect) {
      settings.connectTimeout = value.value();
      // Who allows a slow connection allows a slow handshake after it.
      if (value.value() > http::kTlsHandshakeTimeout) settings.tlsHandshakeTimeout = value.value();
    } else {
      // With neither source given, readTimeout stays empty and tlsHandshakeTimeout stays empty
      // unless a connect time-out above the handshake limit was read.
      settings.readTimeout = value.value();
    }
  }
  if (cli::Flag* f = fs.Get("max-attempts"); f != nullptr && f->IsAssigned()) {
    auto attempts = ParseAttempts(f->GetValue().first, "--max-attempts");
    if (!attempts.ok()) return attempts.error();
    settings.maxAttempts = attempts.value();
  } else if (const std::string text = getenv("TARVO_MAX_ATTEMPTS"); !text.empty()) {
    auto attempts = ParseAttempts(text, "TARVO_MAX_ATTEMPTS");
    if (!attempts.ok()) return attempts.error();
    settings.maxAttempts = attempts.value();
  }
  // Only the exact text "1" turns the trace on; "true" or "yes" do not.
  settings.debug = fs.Assigned("debug") || getenv("TARVO_DEBUG") == "1";
  // Only the flag is read here; the per-product variable depends on the product code and is
  // resolved by EndpointFor.
  if (cli::Flag* f = fs.Get("endpoint"); f != nullptr && f->IsAssigned()) {
    settings.endpoint = f->GetValue().first;
    if (Status st = CheckEndpoint(settings.endpoint, "--endpoint"); !st.ok()) return st.error();
  }
  return settings;
}

std::string EndpointVariable(std::string_view productCode) {
  // Letters are upper-cased and '-' becomes '_'; other characters are kept, so "ecs-vpc" gives
  // "TARVO_ENDPOINT_ECS_VPC".
  std::string name = "TARVO_ENDPOINT_";
  for (char c : productCode) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    name += c == '-' ? '_' : c;
  }
  return name;
}

Result<std::string> EndpointFor(const CallSettings& settings, std::string_view productCode, const Getenv& getenv) {
  // The flag value was already checked by ReadCallSettings and is returned as it is; the variable
  // is checked on each call, with its name in the error.
  if (!settings.endpoint.empty()) return settings.endpoint;
  const std::string variable = EndpointVariable(productCode);
  std::string value = getenv(variable);
  if (value.empty()) return std::string();
  if (Status st = CheckEndpoint(value, variable); !st.ok()) return st.error();
  return value;
}

namespace {

// Whether the field's flag was given or its variable is set.
bool givenOutsideProfile(const config::ProfileField& field, cli::FlagSet& fs, const Getenv& getenv) {
  return fs.Assigned(std::string(field.flag)) || !getenv(std::string(field.variable)).empty();
}

}  // namespace

bool KeysOutsideProfile(cli::FlagSet& fs, const Getenv& getenv) {
  // The two halves of the pair may come from different sources, such as the id from its flag and
  // the secret from its variable.
  if (fs.Assigned("profile")) return false;
  return givenOutsideProfile(config::FieldOf(&config::Profile::AccessKeyId), fs, getenv) &&
         givenOutsideProfile(config::FieldOf(&config::Profile::AccessKeySecret), fs, getenv);
}

Status ApplyEnvironmentProfile(CallProfile& profile, cli::FlagSet& fs, const Getenv& getenv) {
  // The key pair comes whole or not at all.
  const std::string idVariable(config::FieldOf(&config::Profile::AccessKeyId).variable);
  const std::string secretVariable(config::FieldOf(&config::Profile::AccessKeySecret).variable);
  const std::string id = getenv(idVariable);
  const std::string secret = getenv(secretVariable);
  Status keys = Success();
  // With only TARVO_ACCESS_KEY_SECRET set, set is that variable and missing is the id's; the error
  // is kept in keys and returned at the end, not at once.
  if (id.empty() != secret.empty()) {
    const std::string& set = id.empty() ? secretVariable : idVariable;
    const std::string& missing = id.empty() ? idVariable : secretVariable;
    keys = Error::Plain(set + " is set but " + missing + " is not: set both or neither");
  }
  // A token belongs to the key pair it came with.
  const std::string tokenVariable(config::FieldOf(&config::Profile::StsToken).variable);
  const std::string token = getenv(tokenVariable);
  if (keys.ok() && !token.empty() && id.empty() && secret.empty()) {
    keys = Error::Plain(tokenVariable + " is set but " + idVariable + " and " + secretVariable +
                        " are not: set them with it or unset it");
  }
  // A key pair given whole by the flags replaces the profile's credentials
  // and mode for the call.
  const bool keyFlags = fs.Assigned(std::string(config::FieldOf(&config::Profile::AccessKeyId).flag)) &&
                        fs.Assigned(std::string(config::FieldOf(&config::Profile::AccessKeySecret).flag));
  // Only the mode and token are reset here; with the token cleared the call does not pair flag
  // keys with a stored token.
  if (keyFlags) {
    profile.Mode = "AK";
    profile.StsToken.clear();
  }
  // Who names a profile means it: the environment does not overrule it.
  if (fs.Assigned("profile")) return keys;
  if (!keyFlags && keys.ok() && !id.empty()) {
    // An empty token also clears any token the profile had, since StsToken is overwritten either
    // way.
    profile.Mode = token.empty() ? "AK" : "StsToken";
    profile.StsToken = token;
  }
  // A field's flag wins over its variable. The other fields apply also when
  // the keys are refused, so that the region is the same whatever the caller
  // checks before reporting that.
  for (const config::ProfileField& field : config::kProfileFields) {
    if (field.variable.empty()) continue;
    // The token was already applied with the mode, and only when the environment's pair was taken.
    if (field.variable == tokenVariable) continue;
    if (!keys.ok() && (field.variable == idVariable || field.variable == secretVariable)) continue;
    std::string value = getenv(std::string(field.variable));
    // A field whose flag was given keeps the value it has, and an empty variable never overwrites
    // one.
    if (!value.empty() && !fs.Assigned(std::string(field.flag))) profile.*field.member = std::move(value);
  }
  return keys;
}

}  // namespace tarvo::openapi
