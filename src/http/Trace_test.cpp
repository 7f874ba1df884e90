#include "http/Trace.h"

#include <gtest/gtest.h>

#include <sstream>

namespace tarvo::http {
namespace {

TEST(TraceMask, QueriesFormsJsonAndHeaders) {
  struct Case {
    const char* what;
    std::string (*mask)(std::string_view);
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"signature", MaskQuery, "Action=A&Signature=0123456789abcdef", "Action=A&Signature=*************def"},
      {"secret names in any case, encoded names", MaskQuery,
       "DbPassword=hunter22&x%2Etoken=abcd&Name=plain&AccessKeySecret=s",
       "DbPassword=*****r22&x%2Etoken=*bcd&Name=plain&AccessKeySecret=*"},
      {"a pair without value", MaskQuery, "Token&Signature=", "Token&Signature="},
      {"request line", MaskRequestLine, "GET /?A=1&Signature=abcdef HTTP/1.1", "GET /?A=1&Signature=***def HTTP/1.1"},
      {"json at every depth", MaskJson,
       R"({"a":{"list":[{"SessionToken":"tok-12345"}],"Password":{"x":"secret1","n":123456}},"b":"keep"})",
       R"({"a":{"Password":{"n":"***456","x":"****et1"},"list":[{"SessionToken":"******345"}]},"b":"keep"})"},
      {"not json", MaskJson, "Password=x", "Password=x"},
      {"sigv4 authorization", MaskHeaderLine,
       "Authorization: AWS4-HMAC-SHA256 Credential=K/20240101/r/gux/aws4_request, "
       "SignedHeaders=accept;host, Signature=0123456789",
       "Authorization: AWS4-HMAC-SHA256 Credential=K/20240101/r/gux/aws4_request, "
       "SignedHeaders=accept;host, Signature=*******789"},
      {"other credentials", MaskHeaderLine, "Proxy-Authorization: Basic dXNlcjpwYXNz",
       "Proxy-Authorization: Basic *********XNz"},
      {"secret header", MaskHeaderLine, "X-Security-Token: abcdefgh", "X-Security-Token: *****fgh"},
      {"plain header", MaskHeaderLine, "Host: gux.example", "Host: gux.example"},
      {"private key names", MaskQuery, "PrivateKey=abcdef&sshprivatekeybody=ghijkl&KeyName=k1",
       "PrivateKey=***def&sshprivatekeybody=***jkl&KeyName=k1"},
      {"PEM blocks whatever their name, decoded first", MaskQuery,
       "Data=-----BEGIN%20EC%20PRIVATE%20KEY-----%0AMHc%0A-----END%20EC%20PRIVATE%20KEY-----&A=1"
       "&Form=-----BEGIN+PRIVATE+KEY-----xyz",
       "Data=****************************************************************************---&A=1"
       "&Form=***************************xyz"},
      {"a certificate is no key", MaskQuery, "Cert=-----BEGIN%20CERTIFICATE-----",
       "Cert=-----BEGIN%20CERTIFICATE-----"},
      {"json private keys", MaskJson,
       R"({"Keys":["-----BEGIN PRIVATE KEY-----\nMII\n-----END PRIVATE KEY-----"],"PrivateKey":"abcd","Name":"n"})",
       R"({"Keys":["******************************************************---"],"Name":"n","PrivateKey":"*bcd"})"},
      {"header holding a key", MaskHeaderLine, "X-Data: -----BEGIN PRIVATE KEY-----abc",
       "X-Data: ***************************abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.mask(c.in), c.out);
  }
}

TEST(Trace, MasksTheSecretInEveryFormAndWritesDebugLines) {
  std::ostringstream out;
  Trace trace(out, {"s3cr et/+x"});
  HopTrace hop;
  hop.requestHead =
      "POST /?Note=s3cr%20et%2F%2Bx HTTP/1.1\r\nHost: h\r\nContent-Type: application/x-www-form-urlencoded\r\n\r\n";
  hop.requestBody = "Note=s3cr+et%2F%2Bx&Signature=abcdef";
  hop.replyHead = {"HTTP/1.1 200 OK\r\n", "Echo: s3cr et/+x\r\n", "\r\n"};
  hop.bodyBytes = 12;
  hop.timings.total = 1500;
  trace.Hop(hop);
  EXPECT_EQ(out.str(),
            "debug: > POST /?Note=*************2Bx HTTP/1.1\n"
            "debug: > Host: h\n"
            "debug: > Content-Type: application/x-www-form-urlencoded\n"
            "debug: >\n"
            "debug: > Note=***********2Bx&Signature=***def\n"
            "debug: < HTTP/1.1 200 OK\n"
            "debug: < Echo: *******/+x\n"
            "debug: < body 12 bytes\n"
            "debug: time lookup -, connect -, tls -, first byte -, total 1.500 ms\n");
}

// A folded header's continuation lines belong to its value, and so to its
// mask; a URL's password never shows.
TEST(Trace, JoinsFoldedReplyHeadersBeforeMasking) {
  std::ostringstream out;
  Trace trace(out, {});
  HopTrace hop;
  hop.replyHead = {"HTTP/1.1 200 OK\r\n", "X-Session-Token: abc\r\n",           "  def\r\n",
                   "\tghi\r\n",           "Link: http://ann:pw@h.example/\r\n", "\r\n"};
  trace.Hop(hop);
  EXPECT_EQ(out.str(),
            "debug: < HTTP/1.1 200 OK\n"
            "debug: < X-Session-Token: ********ghi\n"
            "debug: < Link: http://ann:***@h.example/\n"
            "debug: time lookup -, connect -, tls -, first byte -, total -\n");
}

}  // namespace
}  // namespace tarvo::http
