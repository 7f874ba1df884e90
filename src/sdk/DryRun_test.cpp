/*
 * Checks DumpRequest against exact expected dumps. Each case builds a request from method, URL,
 * headers and body, then compares the whole returned text, heading included. The first test covers
 * query placement, a port kept in Host, header sorting and canonical case, and a repeated header
 * keeping its order. The second checks that a request with an unparsable URL, or with a header
 * value holding CR LF, comes back as an error and not as a dump.
 */
#include "sdk/DryRun.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarvo::sdk {
namespace {

// There are exactly 36 hyphens, the rule DumpRequest writes under the heading line.
const char kHeading[] =
    "Skip invoke in dry-run mode, request is:\n"
    "------------------------------------\n";

TEST(DumpRequest, WireForms) {
  const std::string query =
      "Accesskey=AK&Action=Run&Timestamp=2024-03-05T07%3A08%3A09Z&Signature="
      "c793b47b8acbeb2861aa50088216eb092b5bfd27d471a19f98b501589c5bc27d";
  const std::string body = R"({"Action":"Run","Version":"2024-01-01"})";
  struct Case {
    const char* name;
    const char* method;
    std::string url;
    std::vector<http::Header> headers;
    std::string body;
    std::string want;
  };
  // "form POST" lists its headers in the opposite order to "signed GET", yet both dump the same
  // way, and "Flow-source" prints as "Flow-Source". This pins sorting and canonical case together.
  // An empty body still leaves the blank line and the final line feed.
  const Case cases[] = {
      {"signed GET", "GET", "https://widget.example.com?" + query,
       {{"Content-Type", "application/json"}, {"Flow-source", "sdk-cli"}}, "",
       kHeading + ("GET /?" + query + " HTTP/1.1\r\n") +
           "Host: widget.example.com\r\n"
           "Content-Type: application/json\r\n"
           "Flow-Source: sdk-cli\r\n"
           "\r\n"
           "\n"},
      {"form POST", "POST", "http://widget.example.com:8080?" + query,
       {{"Flow-source", "sdk-cli"}, {"Content-Type", "application/json"}}, "",
       kHeading + ("POST /?" + query + " HTTP/1.1\r\n") +
           "Host: widget.example.com:8080\r\n"
           "Content-Type: application/json\r\n"
           "Flow-Source: sdk-cli\r\n"
           "\r\n"
           "\n"},
      {"JSON POST", "POST", "https://widget.example.com",
       {{"Content-Type", "application/json"},
        {"Accept", "application/json"},
        {"X-Amz-Date", "20240305T070809Z"},
        {"Authorization",
         "AWS4-HMAC-SHA256 Credential=AK/20240305/cn-north-1/widget/aws4_request, "
         "SignedHeaders=accept;content-type;host;x-amz-date, Signature=0a1b"}},
       body,
       kHeading + std::string("POST / HTTP/1.1\r\n") +
           "Host: widget.example.com\r\n"
           "Accept: application/json\r\n"
           "Authorization: AWS4-HMAC-SHA256 Credential=AK/20240305/cn-north-1/widget/aws4_request, "
           "SignedHeaders=accept;content-type;host;x-amz-date, Signature=0a1b\r\n"
           "Content-Type: application/json\r\n"
           "X-Amz-Date: 20240305T070809Z\r\n"
           "\r\n" +
           body + "\n"},
      {"path kept, repeated header in order", "GET", "http://h/a/b?x=1",
       {{"b-two", "2"}, {"A-One", "1"}, {"b-two", "3"}}, "",
       kHeading + std::string("GET /a/b?x=1 HTTP/1.1\r\n") +
           "Host: h\r\n"
           "A-One: 1\r\n"
           "B-Two: 2\r\n"
           "B-Two: 3\r\n"
           "\r\n"
           "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Result<std::string> dump = DumpRequest(http::Request{c.method, c.url, c.headers, c.body});
    ASSERT_TRUE(dump.ok()) << dump.error().text;
    EXPECT_EQ(*dump, c.want);
  }
}

// A request that the transport would refuse is not shown as if it could be sent.
TEST(DumpRequest, RefusesWhatCannotBeSent) {
  struct Case { http::Request request; const char* err; };
  // The first URL has nothing before "://", and the expected message quotes the URL without its
  // query. The second puts CR LF inside a header value, which in a dump would read as a second
  // header line.
  const Case cases[] = {
      {{"GET", "://widget.example.com?Signature=ab", {}, ""}, "parse \"://widget.example.com\": missing protocol scheme"},
      {{"GET", "https://widget.example.com", {{"Flow-Source", "a\r\nX-Evil: 1"}}, ""},
       "GET https://widget.example.com/: the value of header \"Flow-Source\" holds a line break or a NUL byte"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request.url);
    Result<std::string> dump = DumpRequest(c.request);
    ASSERT_FALSE(dump.ok());
    // A failing request yields only the error text, with no partial dump.
    EXPECT_EQ(dump.error().text, c.err);
  }
}

}  // namespace
}  // namespace tarvo::sdk
