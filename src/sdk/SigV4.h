#pragma once

// AWS Signature Version 4 in its Authorization-header form, static
// credentials, no session token.

#include <chrono>
#include <string>
#include <string_view>

#include <vector>

#include "http/HttpTransport.h"
#include "http/Url.h"

namespace tarvo::sdk {

// Whether the payload hash also travels as an X-Amz-Content-Sha256 header
// (signed like the others). Our JSON calls do not send it.
enum class PayloadHashHeader { kOmit, kAdd };

// Whether "." and ".." segments and repeated slashes are removed from the path
// before it is signed, as every service but object storage expects.
enum class PathNormalization { kNormalize, kKeep };

struct SigV4Params {
  std::string AccessKeyId;
  std::string SecretAccessKey;
  std::string Region;
  std::string Service;
  PayloadHashHeader payloadHashHeader = PayloadHashHeader::kOmit;
  PathNormalization pathNormalization = PathNormalization::kNormalize;
};

// The intermediate texts are returned so that they can be checked and shown.
struct SigV4Signature {
  std::string CanonicalRequest;
  std::string StringToSign;
  std::string Signature;      // 64 lower-case hex digits
  std::string Authorization;  // the header value
};

// Signs the request and appends X-Amz-Date (and X-Amz-Content-Sha256 when
// asked), then Authorization, to headers, replacing earlier headers of those
// names. Every header present is signed, and host from url unless headers
// carry a Host. Header names are matched without regard to case.
SigV4Signature SignV4(const SigV4Params& params, std::chrono::system_clock::time_point t,
                      std::string_view method, const http::Url& url, std::vector<http::Header>& headers,
                      std::string_view body);

}  // namespace tarvo::sdk
