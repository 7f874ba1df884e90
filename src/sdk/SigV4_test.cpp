/*
 * Checks SignV4 against fixture directories and against one hand-built JSON-body call. For each
 * fixture named in the table, context.json supplies the credentials, region, service, timestamp
 * and two flags, and request.txt supplies the request. The canonical request, string to sign,
 * signature and signed headers are then compared with the expected files. Small local parsers read
 * just enough of those files: a regex for scalar JSON members, sscanf for the timestamp and a line
 * parser for the request text.
 */
#include "sdk/SigV4.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>

namespace tarvo::sdk {
namespace {

// Reads the whole file in binary mode, so expected texts compare byte for byte with no newline
// translation.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << "cannot open " << path;
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The few scalar members of context.json the cases need.
std::string contextField(const std::string& json, const std::string& key) {
  // Finds the first "key": followed by a string or a boolean. Group 2 holds a string's content
  // without quotes; otherwise group 1 is the bare true or false.
  std::smatch m;
  const std::regex re("\"" + key + "\"\\s*:\\s*(\"([^\"]*)\"|true|false)");
  if (!std::regex_search(json, m, re)) {
    ADD_FAILURE() << "no " << key << " in context";
    return "";
  }
  return m[2].matched ? m[2].str() : m[1].str();
}

std::chrono::system_clock::time_point parseTime(const std::string& text) {
  // Reads "Y-M-DTh:m:sZ" into a UTC time_point built from sys_days plus hours, minutes and
  // seconds; matching fewer than six fields fails the test.
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  EXPECT_EQ(std::sscanf(text.c_str(), "%d-%d-%dT%d:%d:%dZ", &y, &mo, &d, &h, &mi, &s), 6);
  return std::chrono::sys_days{std::chrono::year{y} / mo / d} + std::chrono::hours{h} +
         std::chrono::minutes{mi} + std::chrono::seconds{s};
}

struct FixtureRequest {
  std::string method;
  std::string target;
  std::vector<http::Header> headers;  // Host left out: it comes from the URL
  std::string host;
  std::string body;
};

// request.txt: request line, "Name:value" lines (a line starting with a blank
// continues the previous value, joined by one space as obsolete line folding
// means), an empty line, the body. The target may hold blanks.
FixtureRequest parseRequest(const std::string& text) {
  FixtureRequest r;
  size_t pos = text.find('\n');
  const std::string line = text.substr(0, pos);
  // The target is whatever lies between the first and the last blank of the request line, which
  // keeps blanks inside it.
  const size_t first = line.find(' ');
  const size_t last = line.rfind(' ');
  r.method = line.substr(0, first);
  r.target = line.substr(first + 1, last - first - 1);
  while (pos != std::string::npos && pos + 1 <= text.size()) {
    const size_t start = pos + 1;
    pos = text.find('\n', start);
    const std::string l = text.substr(start, pos == std::string::npos ? std::string::npos : pos - start);
    // The first empty line ends the headers, and everything after its newline is the body.
    if (l.empty()) {
      if (pos != std::string::npos) r.body = text.substr(pos + 1);
      break;
    }
    if (l[0] == ' ' || l[0] == '\t') {
      // The folded line keeps its own leading blanks after the added space, and SignV4's trimming
      // collapses the run.
      r.headers.back().value += " " + l;
      continue;
    }
    const size_t colon = l.find(':');
    std::string name = l.substr(0, colon);
    // Values keep any blanks after the colon, so trimming is left to SignV4.
    std::string value = l.substr(colon + 1);
    // Host is kept apart so that it reaches SignV4 only through the URL.
    if (name == "Host") {
      r.host = value;
    } else {
      r.headers.push_back({name, value});
    }
  }
  return r;
}

std::string lower(std::string s) {
  // The byte is cast to unsigned char before std::tolower, which keeps negative chars in range.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

TEST(SignV4, PublishedVectors) {
  const char* cases[] = {
      "get-header-key-duplicate",
      "get-header-value-multiline",
      "get-header-value-order",
      "get-header-value-trim",
      "get-relative-normalized",
      "get-relative-relative-normalized",
      "get-relative-relative-unnormalized",
      "get-relative-unnormalized",
      "get-slash-dot-slash-normalized",
      "get-slash-dot-slash-unnormalized",
      "get-slash-normalized",
      "get-slash-pointless-dot-normalized",
      "get-slash-pointless-dot-unnormalized",
      "get-slash-unnormalized",
      "get-slashes-normalized",
      "get-slashes-unnormalized",
      "get-space-normalized",
      "get-space-unnormalized",
      "get-unreserved",
      "get-utf8",
      "get-vanilla",
      "get-vanilla-empty-query-key",
      "get-vanilla-query",
      "get-vanilla-query-order-encoded",
      "get-vanilla-query-order-key-case",
      "get-vanilla-query-unreserved",
      "get-vanilla-utf8-query",
      "post-header-key-case",
      "post-header-key-sort",
      "post-header-value-case",
      "post-vanilla",
      "post-vanilla-empty-query-value",
      "post-vanilla-query",
      "post-x-www-form-urlencoded",
      "post-x-www-form-urlencoded-parameters",
  };
  for (const char* name : cases) {
    SCOPED_TRACE(name);
    const std::string dir = std::string(TARVO_SDK_TESTDATA) + "/sigv4/" + name + "/";
    const std::string context = readFile(dir + "context.json");
    const FixtureRequest request = parseRequest(readFile(dir + "request.txt"));

    SigV4Params params;
    params.AccessKeyId = contextField(context, "access_key_id");
    params.SecretAccessKey = contextField(context, "secret_access_key");
    params.Region = contextField(context, "region");
    params.Service = contextField(context, "service");
    // Only sign_body "true" selects the payload hash header; any other value, including an empty
    // result for a missing key, omits it.
    params.payloadHashHeader =
        contextField(context, "sign_body") == "true" ? PayloadHashHeader::kAdd : PayloadHashHeader::kOmit;
    params.pathNormalization = contextField(context, "normalize") == "true"
                                   ? PathNormalization::kNormalize
                                   : PathNormalization::kKeep;

    // Built by hand: some targets hold blanks, which no URL that is sent may.
    http::Url url;
    url.scheme = "https";
    url.host = request.host;
    // Everything after the first "?" becomes the raw query, which SignV4 decodes and re-encodes
    // itself.
    const size_t question = request.target.find('?');
    url.path = request.target.substr(0, question);
    if (question != std::string::npos) url.query = request.target.substr(question + 1);
    std::vector<http::Header> headers = request.headers;
    const SigV4Signature sig = SignV4(params, parseTime(contextField(context, "timestamp")),
                                      request.method, url, headers, request.body);

    EXPECT_EQ(sig.CanonicalRequest, readFile(dir + "header-canonical-request.txt"));
    EXPECT_EQ(sig.StringToSign, readFile(dir + "header-string-to-sign.txt"));
    EXPECT_EQ(sig.Signature, readFile(dir + "header-signature.txt"));

    // The signed request's headers, in order: the originals, then the added ones.
    const FixtureRequest signedRequest = parseRequest(readFile(dir + "header-signed-request.txt"));
    // Sizes must agree first so the loop's indexing stays within both lists. Names compare
    // case-folded and values exactly.
    ASSERT_EQ(headers.size(), signedRequest.headers.size());
    for (size_t i = 0; i < headers.size(); ++i) {
      EXPECT_EQ(lower(headers[i].name), lower(signedRequest.headers[i].name));
      EXPECT_EQ(headers[i].value, signedRequest.headers[i].value);
    }
    // Authorization is the last header SignV4 appends, so it must equal the returned value.
    EXPECT_EQ(sig.Authorization, headers.back().value);
  }
}

// The shape of a JSON-body call: two headers of ours, no payload hash header,
// the product code as service.
TEST(SignV4, JsonCallSignsItsHeadersAndReplacesOldSignature) {
  // Aggregate initialisation leaves payloadHashHeader at kOmit and pathNormalization at
  // kNormalize.
  SigV4Params params{"AK", "SK", "cn-north-1", "widget"};
  Result<http::Url> url = http::ParseUrl("https://widget.example.com");
  ASSERT_TRUE(url.ok());
  // The stale lower-case x-amz-date is matched without regard to case, removed and replaced by
  // X-Amz-Date at the end.
  std::vector<http::Header> headers = {{"Content-Type", "application/json"},
                                       {"Accept", "application/json"},
                                       {"Authorization", "stale"},
                                       {"x-amz-date", "stale"}};
  const auto t = std::chrono::sys_days{std::chrono::year{2024} / 3 / 5} + std::chrono::hours{7} +
                 std::chrono::minutes{8} + std::chrono::seconds{9};
  const SigV4Signature sig = SignV4(params, t, "POST", *url, headers, R"({"Action":"Run"})");

  // The empty URL path signs as "/", the empty query as an empty line, and host comes from the
  // URL. No x-amz-content-sha256 line appears, and the last line is the hex SHA-256 of the body.
  EXPECT_EQ(sig.CanonicalRequest,
            "POST\n/\n\naccept:application/json\ncontent-type:application/json\n"
            "host:widget.example.com\nx-amz-date:20240305T070809Z\n\n"
            "accept;content-type;host;x-amz-date\n" +
                std::string("904adfbf296d179df05157cbb275a335b0f8af17e09f2e8a9b01148efb18f853"));
  const std::vector<http::Header> want = {{"Content-Type", "application/json"},
                                          {"Accept", "application/json"},
                                          {"X-Amz-Date", "20240305T070809Z"},
                                          {"Authorization", sig.Authorization}};
  EXPECT_EQ(headers, want);
  // Only the part before the signature is compared, which fixes the credential scope and the
  // signed header list.
  EXPECT_EQ(sig.Authorization.substr(0, sig.Authorization.find(" Signature=")),
            "AWS4-HMAC-SHA256 Credential=AK/20240305/cn-north-1/widget/aws4_request, "
            "SignedHeaders=accept;content-type;host;x-amz-date,");
}

}  // namespace
}  // namespace tarvo::sdk
