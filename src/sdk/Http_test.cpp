/*
 * Checks ParseUrl's split of absolute URLs into scheme, host, path and raw query, the exact error
 * text for each way a scheme can fail, and CanonicalHeaderKey's casing. Each is a table of cases
 * run one by one.
 */
#include "sdk/Http.h"

#include <gtest/gtest.h>

namespace tarvo::sdk {
namespace {

// The third case shows three rules at once: the scheme is lower-cased, only the first "?" starts
// the query so "x=1?y" stays whole, and "#frag" is dropped. A path with a blank is kept as
// written, and a scheme may hold "+", "." and "-".
TEST(ParseUrl, Parts) {
  struct Case { const char* in; const char* scheme; const char* host; const char* path; const char* query; };
  const Case cases[] = {
      {"https://ecs.example.com?Action=Run&Signature=ab", "https", "ecs.example.com", "", "Action=Run&Signature=ab"},
      {"http://ecs.example.com", "http", "ecs.example.com", "", ""},
      {"HTTP://host:8080/a/b?x=1?y#frag", "http", "host:8080", "/a/b", "x=1?y"},
      {"http://host/example space/", "http", "host", "/example space/", ""},
      {"svc+v1.x-y://h/", "svc+v1.x-y", "h", "/", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    Result<Url> url = ParseUrl(c.in);
    ASSERT_TRUE(url.ok()) << url.error().text;
    EXPECT_EQ(url->Scheme, c.scheme);
    EXPECT_EQ(url->Host, c.host);
    EXPECT_EQ(url->Path, c.path);
    EXPECT_EQ(url->RawQuery, c.query);
  }
}

// A scheme that starts with a digit or holds a blank gets the colon message. Text with no scheme
// at all, including the empty string, gets the missing-scheme one. The newline appears escaped as
// \n inside the quoted text.
TEST(ParseUrl, BadSchemeIsAnError) {
  struct Case { const char* in; const char* err; };
  const Case cases[] = {
      {"://host/?a=b", "parse \"://host/?a=b\": missing protocol scheme"},
      {"ht tp://host?a=b", "parse \"ht tp://host?a=b\": first path segment in URL cannot contain colon"},
      {"1http://host", "parse \"1http://host\": first path segment in URL cannot contain colon"},
      {"", "parse \"\": missing protocol scheme"},
      {"host/path", "parse \"host/path\": missing protocol scheme"},
      {"http://ho\nst", "parse \"http://ho\\nst\": invalid control character in URL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    Result<Url> url = ParseUrl(c.in);
    ASSERT_FALSE(url.ok());
    EXPECT_EQ(url.error().text, c.err);
  }
}

// Consecutive dashes still upper-case the letter after them, so "a--b" gives "A--B".
TEST(CanonicalHeaderKey, Forms) {
  struct Case { const char* in; const char* want; };
  const Case cases[] = {
      {"Flow-source", "Flow-Source"},
      {"x-amz-date", "X-Amz-Date"},
      {"CONTENT-TYPE", "Content-Type"},
      {"accept", "Accept"},
      {"a--b", "A--B"},
      {"bad name", "bad name"},  // not a header name: left alone
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(CanonicalHeaderKey(c.in), c.want);
  }
}

}  // namespace
}  // namespace tarvo::sdk
