#pragma once

// Where a call's key pair (and security token) comes from: the profile
// itself (AK, StsToken), the sts product's AssumeRole (TolmRoleArn,
// ChainableTolmRoleArn), the instance metadata service (GuxTolmRole) or a
// command the user names (Process). Fetched credentials are reused for the
// whole run and cached across runs in ~/.tarvo/cache/ until 5 minutes
// before they expire.

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/Result.h"
#include "base/World.h"
#include "catalogue/Repository.h"
#include "http/HttpTransport.h"
#include "openapi/CallSettings.h"
#include "openapi/Profile.h"

namespace tarvo::openapi {

struct Credentials {
  std::string AccessKeyId;
  std::string AccessKeySecret;
  std::string SecurityToken;  // "" for a long-lived key pair
  std::optional<std::chrono::system_clock::time_point> expiration;
};

// How long before their expiry fetched credentials are fetched again.
inline constexpr std::chrono::minutes kRefreshMargin{5};

// The instance metadata service's address when TARVO_METADATA_ENDPOINT does
// not name another.
inline constexpr const char* kMetadataAddress = "169.254.42.42:80";

// "2026-12-17T02:50:00Z" as a time; nothing for any other form.
std::optional<std::chrono::system_clock::time_point> ParseRfc3339(const std::string& text);
std::string FormatRfc3339(std::chrono::system_clock::time_point t);

// Credentials from one JSON object {AccessKeyId, AccessKeySecret,
// SecurityToken?, Expiration?}; what: who printed it, for the error.
Result<Credentials> CredentialsFromJson(const std::string& text, const std::string& what);

class CredentialSource {
 public:
  CredentialSource(const World& world, http::TransportFactory newTransport, const catalogue::Repository& repo,
                   Getenv getenv);

  // The transport settings of the API call (time-outs, --debug); set before Get.
  void SetCallSettings(const CallSettings& settings) { settings_ = settings; }

  // The credentials of the profile's mode, fetched when none fresh enough
  // are held or cached.
  Result<Credentials> Get(const CallProfile& profile);

  // Every secret and token this source has seen, for the --debug masks.
  const std::vector<std::string>& Secrets() const { return secrets_; }

 private:
  Result<Credentials> get(const CallProfile& profile, std::vector<std::string>& chain);
  Result<Credentials> fetch(const CallProfile& profile, std::vector<std::string>& chain);
  Result<Credentials> assumeRole(const CallProfile& profile, const Credentials& source);
  Result<Credentials> fromMetadata(const CallProfile& profile);
  Result<Credentials> fromProcess(const CallProfile& profile);
  Result<std::string> metadataGet(const std::string& address, const std::string& path);
  bool fresh(const Credentials& c) const;
  void remember(const Credentials& c);
  std::string cachePath(const std::string& key) const;
  std::optional<Credentials> readCache(const std::string& key);
  void writeCache(const std::string& key, const Credentials& c);

  const World& world_;
  http::TransportFactory newTransport_;
  const catalogue::Repository& repo_;
  Getenv getenv_;
  CallSettings settings_;
  std::map<std::string, Credentials> held_;
  std::vector<std::string> secrets_;
};

}  // namespace tarvo::openapi
