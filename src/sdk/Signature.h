#pragma once

// The system's own request signature (signed GET and form POST) and the
// cryptographic pieces shared with Signature Version 4.

#include <chrono>
#include <map>
#include <string>
#include <string_view>

namespace tarvo::sdk {

// Parameter names sort by bytes, so "Zone" comes before "action".
using ParamMap = std::map<std::string, std::string>;

// The canonical parameter string: names in byte order, "name=value" joined by
// "&", both escaped per byte (A-Z a-z 0-9 - _ . ~ kept, space as %20, any other
// byte as upper-case %XX). The same text is sent as the query string.
std::string GetStringToSign(const ParamMap& paramMap);

// HMAC-SHA256 of s under secretKey, 64 lower-case hex digits. An empty key
// still signs; the server decides.
std::string Sign(std::string_view s, std::string_view secretKey);

// "2024-03-05T07:08:09Z": the time point in UTC, whole seconds.
std::string UtcTimestamp(std::chrono::system_clock::time_point t);

// Escapes one name or value for the canonical string (space as %20).
std::string PercentEncode(std::string_view s);

std::string HexEncode(std::string_view bytes);
// Raw 32-byte digests.
std::string Sha256(std::string_view data);
std::string HmacSha256(std::string_view key, std::string_view data);

}  // namespace tarvo::sdk
