#include "http/Url.h"

#include <gtest/gtest.h>

#include "http/HttpTransport.h"

namespace tarvo::http {
namespace {

TEST(ParseUrl, Forms) {
  struct Case {
    const char* text;
    const char* redacted;  // or the error text
    const char* query;
  };
  const Case cases[] = {
      {"https://ecs.example.com?Action=A&Signature=ff", "https://ecs.example.com/", "Action=A&Signature=ff"},
      {"HTTP://Host.Example:8080/a/b?x#frag", "http://Host.Example:8080/a/b", "x"},
      {"http://user:pw@h.example/p", "http://h.example/p", ""},
      {"http://[::1]:9/", "http://[::1]:9/", ""},
      {"http://h.example:/x", "http://h.example/x", ""},
      {"ftp://h.example/f", "ftp://h.example/f", ""},
      // What a profile's empty or mistyped protocol makes of the URL.
      {"://ecs.example.com?AccessKeyId=AK", "parse \"://ecs.example.com\": missing protocol scheme", ""},
      {"ecs.example.com?AccessKeyId=AK", "parse \"ecs.example.com\": missing protocol scheme", ""},
      {"ht*tp://ecs.example.com", "parse \"ht*tp://ecs.example.com\": invalid protocol scheme \"ht*tp\"", ""},
      {"1http://h", "parse \"1http://h\": invalid protocol scheme \"1http\"", ""},
      {"http:h.example", "parse \"http:h.example\": missing \"//\" after \"http:\"", ""},
      {"http://?Signature=x", "parse \"http://\": missing host", ""},
      {"http://h.example:80a/", "parse \"http://h.example:80a/\": invalid port \":80a\"", ""},
      {"http://h.example:70000/", "parse \"http://h.example:70000/\": invalid port \":70000\"", ""},
      {"http://h<x>.example/", "parse \"http://h<x>.example/\": invalid character \"<\" in host name", ""},
      {"http://h.example/a b", "parse \"http://h.example/a b\": invalid character \" \" in URL", ""},
      {"http://h.example/\r\nX: y", "parse \"http://h.example/\r\nX: y\": invalid control character in URL", ""},
      {"", "parse \"\": empty URL", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Result<Url> url = ParseUrl(c.text);
    if (url.ok()) {
      EXPECT_EQ(url->Redacted(), c.redacted);
      EXPECT_EQ(url->query, c.query);
    } else {
      EXPECT_EQ(url.error().text, c.redacted);
    }
  }
}

TEST(ParseUrl, OriginIgnoresHostCaseAndPath) {
  EXPECT_EQ(ParseUrl("http://A.example:81/x")->Origin(), ParseUrl("http://a.EXAMPLE:81/y?z")->Origin());
  EXPECT_NE(ParseUrl("http://a.example/")->Origin(), ParseUrl("https://a.example/")->Origin());
  EXPECT_NE(ParseUrl("http://a.example/")->Origin(), ParseUrl("http://a.example:8080/")->Origin());
}

TEST(ParseUrl, OriginAlwaysWritesThePort) {
  struct Case {
    const char* url;
    const char* origin;
  };
  const Case cases[] = {
      {"http://h.example/x", "http://h.example:80"},
      {"http://h.example:80/", "http://h.example:80"},
      {"https://H.example", "https://h.example:443"},
      {"https://h.example:0443/", "https://h.example:443"},
      {"http://h.example:443/", "http://h.example:443"},
      {"https://u:pw@h.example:8443/p?q#f", "https://h.example:8443"},
      {"http://[0:0:0:0:0:0:0:1]:08080/", "http://[::1]:8080"},
      {"http://[::FFFF:1.2.3.4]/", "http://[::ffff:1.2.3.4]:80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(ParseUrl(c.url)->Origin(), c.origin);
  }
}

TEST(CanonicalHostPort, AsLibcurlSendsIt) {
  struct Case {
    const char* scheme;
    const char* hostPort;
    const char* canonical;
  };
  const Case cases[] = {
      {"https", "gux.example", "gux.example"},
      {"https", "gux.example:443", "gux.example"},
      {"HTTPS", "gux.example:443", "gux.example"},
      {"https", "gux.example:00443", "gux.example"},
      {"http", "gux.example:80", "gux.example"},
      {"http", "gux.example:00080", "gux.example"},
      {"http", "gux.example:443", "gux.example:443"},
      {"https", "gux.example:080", "gux.example:80"},
      {"https", "Gux.Example:8443", "Gux.Example:8443"},
      {"https", "gux.example:", "gux.example"},
      {"https", "[0:0:0:0:0:0:0:0]:1", "[::]:1"},
      {"https", "[0:0:0:0:0:0:0:1]:443", "[::1]"},
      {"https", "[2001:DB8:0:0:1:0:0:1]", "[2001:db8::1:0:0:1]"},
      {"https", "[::1:2:3:4:5:6:7]", "[0:1:2:3:4:5:6:7]"},
      {"https", "[fe80::1%eth0]:443", "[fe80::1%eth0]"},
      {"https", "127.0.0.1:8080", "127.0.0.1:8080"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.scheme) + " " + c.hostPort);
    EXPECT_EQ(CanonicalHostPort(c.scheme, c.hostPort), c.canonical);
  }
  EXPECT_EQ(MakeUrl("https", "gux.example:443", "A=1").value(), "https://gux.example?A=1");
  EXPECT_EQ(MakeUrl("http", "[0::1]:0080", "").value(), "http://[::1]");
}

TEST(Redact, UserinfoOfUrlsInMessages) {
  struct Case {
    std::string (*redact)(std::string_view);
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {RedactUserinfo, "http://ann:pw@proxy.example:3128", "http://ann:***@proxy.example:3128"},
      {RedactUserinfo, "http://ann:p@ss/w?rd#x@proxy:1", "http://ann:***@proxy:1"},
      {RedactUserinfo, "ann:pw@proxy:1", "ann:***@proxy:1"},
      {RedactUserinfo, "http://ann:pw@bad host:1", "http://ann:***@bad host:1"},
      {RedactUserinfo, "http://ann@proxy:1", "http://ann@proxy:1"},
      {RedactUserinfo, "http://proxy.example:3128", "http://proxy.example:3128"},
      {RedactUserinfo, "", ""},
      {RedactUrls, "Unsupported proxy syntax in 'http://ann:s3cret@bad host:1'",
       "Unsupported proxy syntax in 'http://ann:***@bad host:1'"},
      {RedactUrls, "parse \"https://a:b@h/x\": bad; see http://c:d@i and socks5://e:f@j:1.",
       "parse \"https://a:***@h/x\": bad; see http://c:***@i and socks5://e:***@j:1."},
      {RedactUrls, "GET https://gux.example/: timed out", "GET https://gux.example/: timed out"},
      {RedactUrls, "no url: ann:pw@host", "no url: ann:pw@host"},
      {RedactUrls, "ends in http://", "ends in http://"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(c.redact(c.in), c.out);
  }
}

TEST(ValidateRequest, RefusesWhatCannotBeSentSafely) {
  struct Case {
    Request request;
    const char* error;  // empty: valid
  };
  const Case cases[] = {
      {{"GET", "https://h.example/?Signature=s", {{"Flow-Source", "sdk-cli"}}, ""}, ""},
      {{"POST", "https://h.example/?a=1", {{"X-A", "v\r\nX-Injected: 1"}}, "b"},
       "POST https://h.example/: the value of header \"X-A\" holds a line break or a NUL byte"},
      {{"GET", "https://h.example/", {{"X-A", "v\nw"}}, ""},
       "GET https://h.example/: the value of header \"X-A\" holds a line break or a NUL byte"},
      {{"GET", "https://h.example/", {{"X-A", std::string("v\0w", 3)}}, ""},
       "GET https://h.example/: the value of header \"X-A\" holds a line break or a NUL byte"},
      {{"GET", "https://h.example/", {{"X A", "v"}}, ""}, "GET https://h.example/: invalid header name \"X A\""},
      {{"GET", "https://h.example/", {{"", "v"}}, ""}, "GET https://h.example/: invalid header name \"\""},
      {{"GET /x", "https://h.example/", {}, ""}, "invalid HTTP method \"GET /x\""},
      {{"GET", "://h.example?AccessKeyId=AK", {}, ""}, "parse \"://h.example\": missing protocol scheme"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request.url);
    Status status = ValidateRequest(c.request);
    EXPECT_EQ(status.ok() ? "" : status.error().text, c.error);
  }
}

TEST(CanonicalHeaderName, Forms) {
  EXPECT_EQ(CanonicalHeaderName("flow-source"), "Flow-Source");
  EXPECT_EQ(CanonicalHeaderName("X-AMZ-DATE"), "X-Amz-Date");
  EXPECT_EQ(CanonicalHeaderName("content-md5"), "Content-Md5");
  EXPECT_EQ(CanonicalHeaderName("a--b"), "A--B");
  EXPECT_EQ(CanonicalHeaderName("not a token"), "not a token");
}

TEST(Url, WireParts) {
  Result<Url> url = ParseUrl("http://h.example:8080/a/b?x=1#frag");
  ASSERT_TRUE(url.ok());
  EXPECT_EQ(url->HostPort(), "h.example:8080");
  EXPECT_EQ(url->RequestTarget(), "/a/b?x=1");
  EXPECT_EQ(ParseUrl("https://h.example?Signature=ab")->RequestTarget(), "/?Signature=ab");
}

// A profile's protocol becomes the URL's scheme; one that is not a plain
// scheme must not send the request somewhere else.
TEST(MakeUrl, SchemeIsCheckedBeforeItIsJoined) {
  struct Case {
    const char* scheme;
    const char* query;
    const char* want;  // the URL or the error text
  };
  const Case cases[] = {
      {"https", "a=b", "https://h.example?a=b"},
      {"HTTP", "", "HTTP://h.example"},
      {"svc+v1.x-y", "", "svc+v1.x-y://h.example"},
      {"", "a=b", "parse \"://h.example\": missing protocol scheme"},
      {"http:", "", "parse \"http:://h.example\": invalid protocol scheme \"http:\""},
      {"http://other.example/#", "a=b",
       "parse \"http://other.example/#://h.example\": invalid protocol scheme \"http://other.example/#\""},
      {"ht tp\n", "", "parse \"ht tp\\n://h.example\": invalid protocol scheme \"ht tp\\n\""},
      {"1http", "", "parse \"1http://h.example\": invalid protocol scheme \"1http\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scheme);
    Result<std::string> url = MakeUrl(c.scheme, "h.example", c.query);
    EXPECT_EQ(url.ok() ? *url : url.error().text, c.want);
  }
}

TEST(Quote, ControlBytesStayVisible) {
  EXPECT_EQ(Quote("a\"b\\c"), "\"a\\\"b\\\\c\"");
  EXPECT_EQ(Quote(std::string("\n\r\t\x01\x7f\0", 6)), "\"\\n\\r\\t\\x01\\x7f\\x00\"");
  EXPECT_EQ(Quote("\xe4\xb8\xad"), "\"\xe4\xb8\xad\"");
}

}  // namespace
}  // namespace tarvo::http
