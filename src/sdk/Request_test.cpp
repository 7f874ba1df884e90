/*
 * Tests the request record: a fresh record's defaults, the query string each view builds, which
 * fields and headers conversion copies in each style, and the text dump, including a second dump
 * after the style changes. Every case builds its record through NewCommonRequest so that the
 * views' pointers into it stay valid.
 */
#include "sdk/Request.h"

#include <gtest/gtest.h>

namespace tarvo::sdk {
namespace {

// Conversion has not run, so no view exists yet.
TEST(NewCommonRequest, StartsAsAnEmptyGet) {
  std::unique_ptr<CommonRequest> r = NewCommonRequest(defaultBaseRequest());
  EXPECT_EQ(r->Method, "GET");
  EXPECT_EQ(r->Scheme, "");
  EXPECT_TRUE(r->QueryParams.empty());
  EXPECT_TRUE(r->FormParams.empty());
  EXPECT_TRUE(r->PathParams.empty());
  EXPECT_EQ(r->ApiName, "");
  EXPECT_EQ(r->Ontology, nullptr);
}

// wantQueries checks the record's queries field. Only the RPC view stores its result there, so
// path-pattern cases expect it still empty.
TEST(BuildQueries, BothStyles) {
  struct Case {
    const char* name;
    const char* pathPattern;
    StringMap pathParams;
    StringMap query;
    const char* want;
    const char* wantQueries;  // the record's queries afterwards
  };
  const Case cases[] = {
      {"rpc form-encoded and sorted", "", {}, {{"x", "a b"}, {"c", "1"}}, "/?c=1&x=a+b", "/?c=1&x=a+b"},
      {"rpc empty", "", {}, {}, "/?", "/?"},
      {"rpc escapes names and values", "", {}, {{"k y", "a&b=c"}}, "/?k+y=a%26b%3Dc", "/?k+y=a%26b%3Dc"},
      {"roa empty value bare", "/widgets/[Id]", {{"Id", "7"}}, {{"b", "2"}, {"a", ""}}, "/widgets/7?a&b=2", ""},
      {"roa no query", "/widgets/[Id]", {{"Id", "7"}}, {}, "/widgets/7", ""},
      {"roa first placeholder only, unescaped", "/a/[Id]/b/[Id]", {{"Id", "x y/z"}}, {}, "/a/x y/z/b/[Id]", ""},
      {"roa query unescaped", "/w", {}, {{"q", "a b&c"}}, "/w?q=a b&c", ""},
      {"roa entry rendering empty keeps its separator", "/w", {}, {{"", ""}, {"a", "1"}}, "/w?&a=1", ""},
      {"roa unknown placeholder kept", "/w/[Other]", {{"Id", "7"}}, {}, "/w/[Other]", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<CommonRequest> r = NewCommonRequest(defaultBaseRequest());
    r->PathPattern = c.pathPattern;
    r->PathParams = c.pathParams;
    r->QueryParams = c.query;
    // Conversion must come before BuildQueries, which asserts that a view exists.
    r->TransToJykRequest();
    EXPECT_EQ(r->BuildQueries(), c.want);
    EXPECT_EQ(r->queries, c.wantQueries);
  }
}

// Each case starts with a stale locationEndpointType. The RPC style copies EndpointType over it,
// while the path-pattern style clears it to empty.
TEST(TransToJykRequest, CopiesFieldsPerStyle) {
  struct Case {
    const char* name;
    const char* pathPattern;
    const char* apiName;
    const char* version;
    const char* endpointType;
    StringMap wantHeaders;
    const char* wantEndpointType;
  };
  const Case cases[] = {
      {"rpc sets both headers even empty", "", "", "", "regional",
       {{"x-jyk-action", ""}, {"x-jyk-version", ""}}, "regional"},
      {"rpc", "", "Run", "2024-01-01", "", {{"x-jyk-action", "Run"}, {"x-jyk-version", "2024-01-01"}}, ""},
      {"roa without api name", "/w", "", "2024-01-01", "regional", {{"x-jyk-version", "2024-01-01"}}, ""},
      {"roa", "/w", "Run", "", "regional", {{"x-jyk-action", "Run"}, {"x-jyk-version", ""}}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<CommonRequest> r = NewCommonRequest(defaultBaseRequest());
    r->PathPattern = c.pathPattern;
    r->ApiName = c.apiName;
    r->Version = c.version;
    r->Product = "widget";
    r->ServiceCode = "wsvc";
    r->EndpointType = c.endpointType;
    r->locationEndpointType = "stale";
    r->TransToJykRequest();
    // The headers must equal exactly the x-jyk entries: the RPC style sets both even when they are
    // empty, and the path-pattern style leaves out an empty action.
    EXPECT_EQ(r->Headers, c.wantHeaders);
    EXPECT_EQ(r->product, "widget");
    EXPECT_EQ(r->actionName, c.apiName);
    EXPECT_EQ(r->locationServiceCode, "wsvc");
    EXPECT_EQ(r->locationEndpointType, c.wantEndpointType);
    // Only the RPC style copies the version into the base.
    EXPECT_EQ(r->version, *c.pathPattern == '\0' ? c.version : "");
    EXPECT_NE(r->Ontology, nullptr);
  }
}

// The expected texts show Scheme upper-cased into the protocol and Host before the headers.
// Headers are in byte order, so "Z" precedes "b", and include the x-jyk headers from conversion.
// Form parameters follow the blank line only when Content is empty.
TEST(CommonRequestString, Renders) {
  struct Case {
    const char* name;
    const char* method;
    const char* scheme;
    const char* pathPattern;
    StringMap query;
    StringMap headers;
    StringMap form;
    const char* content;
    const char* want;
  };
  const Case cases[] = {
      {"bare rpc post", "POST", "http", "", {}, {}, {}, "",
       "POST /? HTTP/1.1\nHost: example.com\nx-jyk-action: \nx-jyk-version: \n\n"},
      {"headers in byte order, form params", "GET", "https", "", {{"a", "1"}},
       {{"b", "2"}, {"Z", "3"}}, {{"f", "v w"}, {"E", "x"}}, "",
       "GET /?a=1 HTTPS/1.1\nHost: example.com\nZ: 3\nb: 2\nx-jyk-action: \nx-jyk-version: \n\n"
       "E: x\nf: v w\n"},
      {"content wins over form params", "PUT", "http", "/w/[Id]", {}, {}, {{"f", "v"}}, "{\"a\":1}",
       "PUT /w/[Id] HTTP/1.1\nHost: example.com\nx-jyk-version: \n\n{\"a\":1}\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<CommonRequest> r = NewCommonRequest(defaultBaseRequest());
    r->Method = c.method;
    r->Scheme = c.scheme;
    r->Domain = "example.com";
    r->PathPattern = c.pathPattern;
    r->QueryParams = c.query;
    r->Headers = c.headers;
    r->FormParams = c.form;
    r->Content = c.content;
    EXPECT_EQ(r->String(), c.want);
  }
}

// The first dump converts with no PathPattern, so the RPC view ignores PathParams and renders
// "/?".
TEST(CommonRequestString, SecondCallConvertsAgain) {
  std::unique_ptr<CommonRequest> r = NewCommonRequest(defaultBaseRequest());
  r->Method = "GET";
  r->Scheme = "http";
  r->Domain = "h";
  r->ApiName = "Run";
  r->PathParams = {{"Id", "7"}};
  EXPECT_EQ(r->String(), "GET /? HTTP/1.1\nHost: h\nx-jyk-action: Run\nx-jyk-version: \n\n");

  r->PathPattern = "/w/[Id]";
  r->Version = "v2";
  r->ApiName = "";
  // The new view is path-pattern style; headers set by the first conversion stay.
  EXPECT_EQ(r->String(), "GET /w/7 HTTP/1.1\nHost: h\nx-jyk-action: Run\nx-jyk-version: v2\n\n");
  // BuildQueries alone reuses the view made by the second dump.
  EXPECT_EQ(r->BuildQueries(), "/w/7");
  // queries still holds the RPC result from the first dump, because the path-pattern view never
  // writes it.
  EXPECT_EQ(r->queries, "/?");
}

}  // namespace
}  // namespace tarvo::sdk
