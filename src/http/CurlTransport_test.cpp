#include "http/CurlTransport.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "http/RetryingClient.h"
#include "http/TestHttpServer.h"
#include "testing/World.h"

namespace tarvo::http {
namespace {

using Answer = TestHttpServer::Answer;

Getenv environmentOf(std::map<std::string, std::string> variables) {
  return testing::MapEnvironment(std::move(variables));
}

CurlTransport transport(std::map<std::string, std::string> variables = {}, std::size_t maxBody = kMaxBodyBytes) {
  return CurlTransport(CurlOptions{environmentOf(std::move(variables)), "tarvo/test", maxBody, "libcurl.so.4"});
}

// A world whose clock stands at 2024-03-05 07:08:09.123456, local time
// UTC, and whose waits return at once without moving the clock.
const World& noWaiting() {
  static testing::FakeWorld fake;
  static const bool made = [] {
    fake.clock = testing::Utc(2024, 3, 5, 7, 8, 9, 123456);
    fake.world().sleep = [](std::chrono::nanoseconds) {};
    fake.world().random = [](std::int64_t) { return 0; };
    return true;
  }();
  (void)made;
  return fake.world();
}

std::string gzip(const std::string& data) {
  z_stream stream{};
  deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&stream, data.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// The request line, then the header lines sorted, then "" and the body.
std::vector<std::string> normalised(const std::string& raw) {
  size_t headEnd = raw.find("\r\n\r\n");
  std::vector<std::string> lines;
  std::istringstream head(raw.substr(0, headEnd));
  for (std::string line; std::getline(head, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  std::sort(lines.begin() + 1, lines.end());
  lines.push_back("");
  lines.push_back(raw.substr(headEnd + 4));
  return lines;
}

std::string requestLine(const std::string& raw) { return raw.substr(0, raw.find("\r\n")); }

std::string headerValue(const Response& response, std::string_view name) {
  for (const Header& header : response.headers) {
    if (header.name == name) return header.value;
  }
  return "<none>";
}

TEST(CurlTransport, SendsExactlyTheGivenHeadersAndItsOwnFew) {
  TestHttpServer server([](const std::string&, int) {
    return Answer{TestHttpServer::Reply(200, {"X-Reply: yes"}, "{}")};
  });
  const std::string host = "Host: 127.0.0.1:" + std::to_string(server.port());
  const std::string bigForm(2 << 20, 'a');  // large enough for libcurl to want Expect: 100-continue
  struct Case {
    Request request;
    std::vector<std::string> wire;
  };
  const Case cases[] = {
      {{"GET", server.Url("/?Action=A&Signature=s"), {{"Accept", "application/json"}, {"flow-source", "sdk-cli"}}, ""},
       {"GET /?Action=A&Signature=s HTTP/1.1", "Accept-Encoding: gzip", "Accept: application/json",
        "Flow-Source: sdk-cli", host, "User-Agent: tarvo/test", "", ""}},
      {{"POST", server.Url("/?Action=A"),
        {{"Accept", "application/json"}, {"Content-Type", "application/x-www-form-urlencoded"}, {"Flow-source", "sdk-cli"}},
        bigForm},
       {"POST /?Action=A HTTP/1.1", "Accept-Encoding: gzip", "Accept: application/json",
        "Content-Length: 2097152", "Content-Type: application/x-www-form-urlencoded", "Flow-Source: sdk-cli", host,
        "User-Agent: tarvo/test", "", bigForm}},
      // No Content-Type of libcurl's own on a body without one.
      {{"POST", server.Url(""), {{"X-Empty", ""}}, R"({"a":1})"},
       {"POST / HTTP/1.1", "Accept-Encoding: gzip", "Content-Length: 7", host, "User-Agent: tarvo/test",
        "X-Empty:", "", R"({"a":1})"}},
  };
  CurlTransport curl = transport();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request.method + " " + c.request.url.substr(0, 60));
    size_t before = server.Requests().size();
    Result<Response> response = curl.Send(c.request);
    ASSERT_TRUE(response.ok()) << response.error().text;
    EXPECT_EQ(response->status, 200);
    EXPECT_EQ(response->body, "{}");
    EXPECT_EQ(headerValue(*response, "X-Reply"), "yes");
    EXPECT_FALSE(response->failure.has_value());
    ASSERT_EQ(server.Requests().size(), before + 1);
    EXPECT_EQ(normalised(server.Requests().back()), c.wire);
  }
}

TEST(CurlTransport, UndoesGzipAndCutsWhatInflatesTooFar) {
  const std::string json = R"({"Instances":[)" + std::string(100000, ' ') + "]}";
  const std::string bomb = gzip(std::string(8 << 20, '0'));
  TestHttpServer server([&](const std::string& request, int) {
    const bool wantsBomb = request.find("/bomb") != std::string::npos;
    return Answer{TestHttpServer::Reply(200, {"Content-Encoding: gzip"}, wantsBomb ? bomb : gzip(json))};
  });
  CurlTransport curl = transport({}, 1 << 20);

  Result<Response> plain = curl.Send(Request{"GET", server.Url("/"), {}, ""});
  ASSERT_TRUE(plain.ok()) << plain.error().text;
  EXPECT_EQ(plain->body, json);
  EXPECT_FALSE(plain->failure.has_value());

  Result<Response> bombed = curl.Send(Request{"GET", server.Url("/bomb?Signature=s"), {}, ""});
  ASSERT_TRUE(bombed.ok()) << bombed.error().text;
  ASSERT_TRUE(bombed->failure.has_value());
  EXPECT_EQ(bombed->failure->text, "GET " + server.Url("/bomb") + ": reply body larger than 1 MiB");
  EXPECT_LE(bombed->body.size(), size_t{1} << 20);
}

TEST(CurlTransport, BodySizeLimits) {
  constexpr size_t kFifty = 50'000'000;
  TestHttpServer server([&](const std::string& request, int) {
    if (request.find("/declared") != std::string::npos) {
      return Answer{TestHttpServer::Reply(200, {}, std::string(3 << 20, 'y'))};
    }
    std::string bytes = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kFifty) + "\r\nConnection: close\r\n\r\n";
    bytes.resize(bytes.size() + kFifty, 'x');
    return Answer{std::move(bytes)};
  });

  Result<Response> big = transport().Send(Request{"GET", server.Url("/"), {}, ""});
  ASSERT_TRUE(big.ok()) << big.error().text;
  EXPECT_FALSE(big->failure.has_value());
  EXPECT_EQ(big->body.size(), kFifty);

  // A declared length over the limit stops before the body is read.
  Result<Response> declared = transport({}, 1 << 20).Send(Request{"GET", server.Url("/declared"), {}, ""});
  ASSERT_TRUE(declared.ok()) << declared.error().text;
  ASSERT_TRUE(declared->failure.has_value());
  EXPECT_EQ(declared->failure->text, "GET " + server.Url("/declared") + ": reply body larger than 1 MiB");
}

// Paths /r/<n> redirect to /r/<n-1>; /r/0 answers.
Answer redirectChain(const std::string& request, int) {
  std::string line = requestLine(request);
  int n = std::atoi(line.c_str() + line.find("/r/") + 3);
  if (n == 0) return Answer{TestHttpServer::Reply(200, {}, "arrived")};
  return Answer{TestHttpServer::Reply(302, {"Location: /r/" + std::to_string(n - 1) + "?Signature=s"}, "")};
}

TEST(CurlTransport, FollowsTenRedirectsButNotEleven) {
  TestHttpServer server(redirectChain);
  CurlTransport curl = transport();

  Result<Response> ten = curl.Send(Request{"GET", server.Url("/r/10"), {}, ""});
  ASSERT_TRUE(ten.ok()) << ten.error().text;
  EXPECT_FALSE(ten->failure.has_value());
  EXPECT_EQ(ten->body, "arrived");
  EXPECT_EQ(server.Requests().size(), 11u);
  EXPECT_EQ(requestLine(server.Requests().back()), "GET /r/0?Signature=s HTTP/1.1");

  // The eleventh redirect is a reply, so the retrying client stops at once.
  std::ostringstream log;
  CurlTransport sender = transport();
  Result<Response> eleven = RetryingClient(sender, log, noWaiting()).Do(Request{"GET", server.Url("/r/11"), {}, ""});
  ASSERT_FALSE(eleven.ok());
  EXPECT_EQ(eleven.error().text, "GET " + server.Url("/r/1") + ": stopped after 10 redirects");
  EXPECT_EQ(server.Requests().size(), 11u + 11u);
  EXPECT_EQ(log.str(), "");
}

TEST(CurlTransport, RedirectsChangeMethod) {
  TestHttpServer server([&](const std::string& request, int) {
    std::string line = requestLine(request);
    if (line.find("/see-other") != std::string::npos) {
      return Answer{TestHttpServer::Reply(303, {"Location: /done"}, "")};
    }
    if (line.find("/temporary") != std::string::npos) {
      return Answer{TestHttpServer::Reply(307, {"Location: /done"}, "")};
    }
    return Answer{TestHttpServer::Reply(200, {}, "done")};
  });
  const std::vector<Header> headers = {{"Content-Type", "application/json"},
                                       {"Authorization", "AWS4-HMAC-SHA256 Credential=AK"},
                                       {"Flow-Source", "sdk-cli"}};
  CurlTransport curl = transport();

  ASSERT_TRUE(curl.Send(Request{"POST", server.Url("/see-other"), headers, "{}"}).ok());
  std::string followed = server.Requests().back();
  EXPECT_EQ(requestLine(followed), "GET /done HTTP/1.1");
  EXPECT_EQ(followed.find("Content-Type"), std::string::npos);
  EXPECT_EQ(followed.find("Content-Length"), std::string::npos);
  EXPECT_NE(followed.find("Authorization: AWS4"), std::string::npos);  // same server

  ASSERT_TRUE(curl.Send(Request{"POST", server.Url("/temporary"), headers, "{}"}).ok());
  followed = server.Requests().back();
  EXPECT_EQ(requestLine(followed), "POST /done HTTP/1.1");
  EXPECT_EQ(followed.substr(followed.size() - 2), "{}");
}

TEST(CurlTransport, RedirectsOnlyToTheSameOrigin) {
  TestHttpServer other([](const std::string&, int) { return Answer{TestHttpServer::Reply(200, {}, "other")}; });
  std::string location;
  TestHttpServer server([&](const std::string& request, int) {
    if (requestLine(request).find("/away") != std::string::npos) {
      return Answer{TestHttpServer::Reply(307, {"Location: " + location}, "")};
    }
    return Answer{TestHttpServer::Reply(200, {}, "landed")};
  });
  const std::string port = std::to_string(server.port());
  const std::string otherPort = std::to_string(other.port());
  struct Case {
    std::string location;
    std::string refusedAs;  // the origin named in the error; "" when followed
  };
  const Case cases[] = {
      {"/landed", ""},
      {"http://127.0.0.1:0" + port + "/landed", ""},  // the same port, written with a zero
      {"http://127.0.0.1:" + otherPort + "/steal?x=1", "http://127.0.0.1:" + otherPort},
      {"http://localhost:" + port + "/landed", "http://localhost:" + port},
      {"https://127.0.0.1:" + port + "/landed", "https://127.0.0.1:" + port},
      {"http://user:pw@127.0.0.1/", "http://127.0.0.1:80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.location);
    location = c.location;
    for (const char* method : {"GET", "POST"}) {
      SCOPED_TRACE(method);
      const size_t before = server.Requests().size();
      Result<Response> sent =
          transport().Send(Request{method, server.Url("/away"), {{"Flow-Source", "sdk-cli"}}, "Signature=s"});
      ASSERT_TRUE(sent.ok()) << sent.error().text;
      if (c.refusedAs.empty()) {
        EXPECT_FALSE(sent->failure.has_value());
        EXPECT_EQ(sent->body, "landed");
        EXPECT_EQ(server.Requests().size(), before + 2);
        continue;
      }
      EXPECT_EQ(sent->status, 307);
      ASSERT_TRUE(sent->failure.has_value());
      EXPECT_EQ(sent->failure->text, std::string(method) + " " + server.Url("/away") + ": redirected to " +
                                         c.refusedAs + " (not the same scheme, host and port), not followed");
      EXPECT_EQ(server.Requests().size(), before + 1);
    }
  }
  EXPECT_EQ(other.Requests().size(), 0u);
}

TEST(CurlTransport, NeverReadsLocalFiles) {
  char path[] = "/tmp/tarvo-http-XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "local secret", 12), 12);
  close(fd);
  TestHttpServer server([&](const std::string&, int) {
    return Answer{TestHttpServer::Reply(302, {std::string("Location: file://localhost") + path}, "")};
  });
  CurlTransport curl = transport();

  Result<Response> direct = curl.Send(Request{"GET", std::string("file://localhost") + path, {}, ""});
  ASSERT_FALSE(direct.ok());
  EXPECT_EQ(direct.error().text, std::string("GET file://localhost") + path + ": unsupported protocol scheme \"file\"");

  Result<Response> redirected = curl.Send(Request{"GET", server.Url("/"), {}, ""});
  ASSERT_TRUE(redirected.ok());
  EXPECT_EQ(redirected->status, 302);
  ASSERT_TRUE(redirected->failure.has_value());
  EXPECT_EQ(redirected->failure->text, "GET " + server.Url("/") + ": redirect to unsupported protocol scheme \"file\"");
  EXPECT_EQ(redirected->body, "");
  unlink(path);
}

TEST(CurlTransport, RefusesLineBreaksInHeadersBeforeConnecting) {
  TestHttpServer server([](const std::string&, int) { return Answer{TestHttpServer::Reply(200, {}, "")}; });
  std::ostringstream log;
  CurlTransport curl = transport();
  Result<Response> result = RetryingClient(curl, log, noWaiting())
                                .Do(Request{"GET", server.Url("/"), {{"X-Note", "a\r\nX-Injected: 1"}}, ""});
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().text,
            "GET " + server.Url("/") + ": the value of header \"X-Note\" holds a line break or a NUL byte");
  EXPECT_TRUE(server.Requests().empty());
  EXPECT_EQ(log.str(), "");
}

TEST(CurlTransport, ResetConnectionsAreRetried) {
  TestHttpServer server([](const std::string&, int index) {
    if (index < 2) return Answer{"", TestHttpServer::Ending::kReset};
    return Answer{TestHttpServer::Reply(200, {}, R"({"ok":true})")};
  });
  std::ostringstream log;
  CurlTransport curl = transport();
  Result<Response> result = RetryingClient(curl, log, noWaiting()).Do(Request{"POST", server.Url("/?Signature=s"), {}, "a=1"});

  ASSERT_TRUE(result.ok()) << result.error().text;
  EXPECT_EQ(result->body, R"({"ok":true})");
  ASSERT_EQ(server.Requests().size(), 3u);
  for (const std::string& request : server.Requests()) EXPECT_EQ(normalised(request).back(), "a=1");
  std::istringstream lines(log.str());
  std::vector<std::string> logged;
  for (std::string line; std::getline(lines, line);) logged.push_back(line);
  ASSERT_EQ(logged.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    const std::string prefix = "2024/03/05 07:08:09.123456 ERROR http-client POST " + server.Url("/") + ": ";
    EXPECT_EQ(logged[i].substr(0, prefix.size()), prefix);
    EXPECT_TRUE(logged[i].ends_with(", Attempt " + std::to_string(i + 1))) << logged[i];
    EXPECT_EQ(logged[i].find("Signature"), std::string::npos);
  }
}

TEST(CurlTransport, ConnectionBrokenAfterHeadersIsNotRetried) {
  TestHttpServer server([](const std::string&, int) {
    return Answer{"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"Insta"};
  });
  std::ostringstream log;
  CurlTransport curl = transport();
  Result<Response> result = RetryingClient(curl, log, noWaiting()).Do(Request{"GET", server.Url("/x?Signature=s"), {}, ""});

  ASSERT_FALSE(result.ok());
  EXPECT_TRUE(result.error().text.starts_with("GET " + server.Url("/x") + ": transfer closed")) << result.error().text;
  EXPECT_EQ(server.Requests().size(), 1u);
  EXPECT_EQ(log.str(), "");
}

TEST(CurlTransport, UnreachableServerFailsThreeTimesWithoutTellingTheQuery) {
  const std::string url = "http://127.0.0.1:" + std::to_string(UnusedPort()) + "/?AccessKeyId=AK1&Signature=s";
  std::ostringstream log;
  CurlTransport curl = transport();
  Result<Response> result = RetryingClient(curl, log, noWaiting()).Do(Request{"GET", url, {}, ""});

  ASSERT_FALSE(result.ok());
  EXPECT_TRUE(result.error().text.starts_with("GET http://127.0.0.1:")) << result.error().text;
  EXPECT_EQ(result.error().text.find("AK1"), std::string::npos);
  EXPECT_EQ(log.str().find("AK1"), std::string::npos);
  EXPECT_NE(log.str().find(", Attempt 3\n"), std::string::npos);
}

// No other attempt would speak the scheme: one attempt, one log line.
TEST(CurlTransport, UnsupportedSchemeIsAFinalFailedAttempt) {
  std::ostringstream log;
  CurlTransport curl = transport();
  Result<Response> result = RetryingClient(curl, log, noWaiting()).Do(Request{"GET", "ftp://h.invalid/?Signature=s", {}, ""});
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().text, "GET ftp://h.invalid/: unsupported protocol scheme \"ftp\"");
  EXPECT_EQ(log.str(),
            "2024/03/05 07:08:09.123456 ERROR http-client GET ftp://h.invalid/: unsupported protocol scheme \"ftp\", "
            "Attempt 1\n");
}

TEST(CurlTransport, MissingLibraryIsAClearFinalError) {
  std::ostringstream log;
  CurlTransport curl(CurlOptions{environmentOf({}), "", kMaxBodyBytes, "libcurl-missing.so.9"});
  Result<Response> result = RetryingClient(curl, log, noWaiting()).Do(Request{"GET", "http://h.invalid/", {}, ""});
  ASSERT_FALSE(result.ok());
  EXPECT_TRUE(result.error().text.starts_with("cannot send HTTP requests: loading libcurl-missing.so.9 failed: "))
      << result.error().text;
  EXPECT_EQ(log.str(), "");
}

std::string writeFile(const std::string& path, const std::string& content) {
  std::ofstream(path) << content;
  return path;
}

TEST(CurlTransport, VerifiesCertificatesAndHostNames) {
  const testing::TempHome directory;
  const std::string& dir = directory.path();
  const TestCertificate forAddress = MakeTestCertificate("IP:127.0.0.1");
  const TestCertificate forName = MakeTestCertificate("DNS:localhost");
  const std::string addressFile = writeFile(dir + "/address.pem", forAddress.certificatePem);
  const std::string nameFile = writeFile(dir + "/name.pem", forName.certificatePem);
  const std::string hashed = dir + "/hashed";
  mkdir(hashed.c_str(), 0700);
  writeFile(hashed + "/" + forAddress.subjectHash + ".0", forAddress.certificatePem);
  auto answer = [](const std::string&, int) { return Answer{TestHttpServer::Reply(200, {}, "secure")}; };
  TestHttpServer byAddress(answer, forAddress);
  TestHttpServer byName(answer, forName);

  struct Case {
    std::map<std::string, std::string> variables;
    const TestHttpServer& server;
    const char* error;  // a part of the error text; "" for success
  };
  const Case cases[] = {
      {{}, byAddress, "SSL certificate problem: self-signed certificate"},
      {{{"SSL_CERT_FILE", addressFile}}, byAddress, ""},
      {{{"SSL_CERT_DIR", hashed}}, byAddress, ""},
      // Trusted, but issued for another name.
      {{{"SSL_CERT_FILE", nameFile}}, byName, "no alternative certificate subject name matches"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variables.empty() ? "system roots" : c.variables.begin()->first);
    Result<Response> result = transport(c.variables).Send(Request{"GET", c.server.Url("/"), {}, ""});
    if (c.error[0] == 0) {
      ASSERT_TRUE(result.ok()) << result.error().text;
      EXPECT_EQ(result->body, "secure");
    } else {
      ASSERT_FALSE(result.ok());
      EXPECT_NE(result.error().text.find(c.error), std::string::npos) << result.error().text;
    }
  }
}

// The same trusted roots give the same verdict: one attempt, and the error
// says where the roots come from.
TEST(CurlTransport, CertificateFailuresAreFinal) {
  const TestCertificate forAddress = MakeTestCertificate("IP:127.0.0.1");
  TestHttpServer server([](const std::string&, int) { return Answer{TestHttpServer::Reply(200, {}, "secure")}; },
                        forAddress);
  std::ostringstream log;
  CurlTransport curl = transport();
  Result<Response> result = RetryingClient(curl, log, noWaiting()).Do(Request{"GET", server.Url("/"), {}, ""});
  ASSERT_FALSE(result.ok());
  EXPECT_TRUE(result.error().text.ends_with(
      "; the trusted root certificates come from SSL_CERT_FILE (a file) or SSL_CERT_DIR (a directory) when set, "
      "else from the system's store"))
      << result.error().text;
  EXPECT_EQ(curl.LastFailure(), FailureKind::kFinal);
  const std::string logged = log.str();
  EXPECT_TRUE(logged.ends_with(", Attempt 1\n")) << logged;
  EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 1);
}

// Whether a failed attempt's request got out decides whether an action may
// have been carried out.
TEST(CurlTransport, TellsWhetherTheRequestGotOut) {
  TestHttpServer resetting([](const std::string&, int) { return Answer{"", TestHttpServer::Ending::kReset}; });
  const std::string closedUrl = "http://127.0.0.1:" + std::to_string(UnusedPort()) + "/";
  struct Case {
    const char* name;
    std::string url;
    std::map<std::string, std::string> variables;
    FailureKind kind;
  };
  const Case cases[] = {
      {"connection refused", closedUrl, {}, FailureKind::kNotSent},
      {"reset after the request", resetting.Url("/"), {}, FailureKind::kMaybeSent},
      {"a scheme never spoken", "ftp://127.0.0.1/", {}, FailureKind::kFinal},
      {"an unusable proxy", "http://api.invalid/", {{"http_proxy", "gopher://p.invalid:70"}}, FailureKind::kFinal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CurlTransport curl = transport(c.variables);
    Result<Response> result = curl.Send(Request{"POST", c.url, {}, "a=1"});
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(curl.LastFailure(), c.kind) << result.error().text;
  }
}

TEST(CheckProxy, Forms) {
  struct Case {
    const char* proxy;
    const char* error;  // "" when usable
  };
  const Case cases[] = {
      {"", ""},
      {"127.0.0.1:3128", ""},
      {"http://ann:pw@proxy.example:3128", ""},
      {"HTTPS://proxy.example", ""},
      {"socks5h://[::1]:1080", ""},
      {"http://ann:s3cret@pro xy:1",
       "proxy of https_proxy: not a URL (invalid character \" \" in URL); correct the variable or unset it"},
      {"ftp://ann:s3cret@proxy:1",
       "proxy of https_proxy: unknown scheme \"ftp\", want http, https, socks4, socks4a, socks5 or socks5h; correct "
       "the variable or unset it"},
      {"http://ann:s3cret@:1", "proxy of https_proxy: not a URL (missing host); correct the variable or unset it"},
      {"http://ann:s3cret@proxy:99999",
       "proxy of https_proxy: not a URL (invalid port \":99999\"); correct the variable or unset it"},
      {"socks5://ann:s3cret@", "proxy of https_proxy: not a URL (missing host); correct the variable or unset it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.proxy);
    Status st = CheckProxy(ProxySettings{c.proxy, "", "https_proxy"});
    EXPECT_EQ(st.ok() ? "" : st.error().text, c.error);
  }
}

// A port where the kernel completes TCP connections from the backlog but
// nobody ever reads or answers: a TLS handshake there stalls.
class SilentListener {
 public:
  SilentListener() {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(fd_, 8) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      ADD_FAILURE() << "cannot listen on 127.0.0.1";
    }
    port_ = ntohs(address.sin_port);
  }
  ~SilentListener() { close(fd_); }
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;

  std::string Url() const { return "https://127.0.0.1:" + std::to_string(port_) + "/"; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

TEST(CurlTransport, TlsHandshakeHasItsOwnTimeOut) {
  const testing::TempHome directory;
  const std::string& dir = directory.path();
  const TestCertificate certificate = MakeTestCertificate("IP:127.0.0.1");
  const std::string trusted = writeFile(dir + "/trusted.pem", certificate.certificatePem);
  SilentListener silent;
  // Answers the CONNECT after 800 ms, then never speaks TLS in the tunnel.
  TestHttpServer slowProxy([&](const std::string& request, int) {
    if (!request.starts_with("CONNECT ")) return Answer{TestHttpServer::Reply(400, {}, "")};
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    return Answer{"HTTP/1.1 200 Connection established\r\n\r\n", TestHttpServer::Ending::kHold};
  });
  const std::string proxyUrl = "http://127.0.0.1:" + std::to_string(slowProxy.port());
  // The handshake is done at once; the reply takes longer than the limit.
  TestHttpServer slowReply(
      [](const std::string&, int) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1200));
        return Answer{TestHttpServer::Reply(200, {}, "late but fine")};
      },
      certificate);

  struct Case {
    const char* name;
    std::map<std::string, std::string> variables;
    std::string url;
    std::chrono::milliseconds atLeast;
    bool timesOut;
  };
  const Case cases[] = {
      {"direct", {}, silent.Url(), std::chrono::milliseconds(500), true},
      // The clock starts when the tunnel is up, not when the proxy's TCP
      // connection is.
      {"tunnel", {{"https_proxy", proxyUrl}}, "https://api.invalid/", std::chrono::milliseconds(1300), true},
      {"bypassing the proxy", {{"https_proxy", proxyUrl}, {"no_proxy", "127.0.0.1"}}, silent.Url(),
       std::chrono::milliseconds(500), true},
      {"slow reply", {{"SSL_CERT_FILE", trusted}}, slowReply.Url("/"), std::chrono::milliseconds(1200), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CurlTransport curl(CurlOptions{environmentOf(c.variables), "tarvo/test", kMaxBodyBytes, "libcurl.so.4",
                                   std::chrono::milliseconds(500)});
    const auto start = std::chrono::steady_clock::now();
    Result<Response> result = curl.Send(Request{"GET", c.url, {}, ""});
    const auto elapsed = std::chrono::steady_clock::now() - start;
    if (c.timesOut) {
      ASSERT_FALSE(result.ok());
      EXPECT_EQ(result.error().text, "GET " + c.url + ": TLS handshake timed out after 500 milliseconds");
    } else {
      ASSERT_TRUE(result.ok()) << result.error().text;
      EXPECT_EQ(result->body, "late but fine");
    }
    EXPECT_GE(elapsed, c.atLeast);
    // Far below the 30 s connect time-out that would end it otherwise.
    EXPECT_LT(elapsed, c.atLeast + std::chrono::seconds(5));
  }
}

// The time-outs read the transport's clock: one that leaps 20 s at every
// reading ends a 60 s handshake wait at once.
TEST(CurlTransport, TimeOutsReadTheGivenClock) {
  SilentListener silent;
  auto fakeNow = std::make_shared<std::chrono::steady_clock::time_point>();
  CurlOptions options{environmentOf({}), "tarvo/test", kMaxBodyBytes, "libcurl.so.4", std::chrono::seconds(60)};
  options.monotonic = [fakeNow] { return *fakeNow += std::chrono::seconds(20); };
  CurlTransport curl(std::move(options));
  const auto start = std::chrono::steady_clock::now();
  Result<Response> result = curl.Send(Request{"GET", silent.Url(), {}, ""});
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().text, "GET " + silent.Url() + ": TLS handshake timed out after 60000 milliseconds");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
}

TEST(ProxyFromEnvironment, ChoosesByScheme) {
  struct Case {
    const char* scheme;
    std::map<std::string, std::string> variables;
    const char* proxy;
    const char* noProxy;
  };
  const Case cases[] = {
      {"http", {{"http_proxy", "http://lower:1"}, {"HTTP_PROXY", "http://upper:1"}}, "http://lower:1", ""},
      {"http", {{"HTTP_PROXY", "http://upper:1"}, {"NO_PROXY", ".internal"}}, "http://upper:1", ".internal"},
      // Under CGI, HTTP_PROXY may come from a client's request header.
      {"http", {{"HTTP_PROXY", "http://evil:1"}, {"REQUEST_METHOD", "GET"}}, "", ""},
      {"http", {{"http_proxy", "http://lower:1"}, {"REQUEST_METHOD", "GET"}}, "http://lower:1", ""},
      {"http", {{"https_proxy", "http://tls:1"}}, "", ""},
      {"https", {{"HTTPS_PROXY", "http://tls:1"}, {"http_proxy", "http://plain:1"}}, "http://tls:1", ""},
      {"https", {{"https_proxy", "http://a:1"}, {"HTTPS_PROXY", "http://b:1"}, {"no_proxy", "x"}, {"NO_PROXY", "y"}},
       "http://a:1", "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.scheme) + " " + c.proxy);
    ProxySettings settings = ProxyFromEnvironment(c.scheme, environmentOf(c.variables));
    EXPECT_EQ(settings.proxy, c.proxy);
    EXPECT_EQ(settings.noProxy, c.noProxy);
  }
}

TEST(CurlTransport, UsesTheProxyFromTheEnvironment) {
  TestHttpServer proxy([](const std::string& request, int) {
    if (request.starts_with("CONNECT ")) return Answer{TestHttpServer::Reply(403, {}, "")};
    return Answer{TestHttpServer::Reply(200, {}, "via proxy")};
  });
  TestHttpServer origin([](const std::string&, int) { return Answer{TestHttpServer::Reply(200, {}, "direct")}; });
  const std::string proxyUrl = "http://127.0.0.1:" + std::to_string(proxy.port());

  Result<Response> viaUpper =
      transport({{"HTTP_PROXY", proxyUrl}}).Send(Request{"GET", "http://api.invalid/?Action=A", {}, ""});
  ASSERT_TRUE(viaUpper.ok()) << viaUpper.error().text;
  EXPECT_EQ(viaUpper->body, "via proxy");
  EXPECT_EQ(requestLine(proxy.Requests().back()), "GET http://api.invalid/?Action=A HTTP/1.1");

  Result<Response> bypass =
      transport({{"http_proxy", proxyUrl}, {"no_proxy", "127.0.0.1"}}).Send(Request{"GET", origin.Url("/"), {}, ""});
  ASSERT_TRUE(bypass.ok()) << bypass.error().text;
  EXPECT_EQ(bypass->body, "direct");

  // A TLS request asks the proxy for a tunnel; this proxy refuses it, which
  // leaves the request without a response.
  Result<Response> tunnel =
      transport({{"https_proxy", proxyUrl}}).Send(Request{"GET", "https://api.invalid/", {}, ""});
  ASSERT_FALSE(tunnel.ok());
  EXPECT_TRUE(tunnel.error().text.starts_with("GET https://api.invalid/: ")) << tunnel.error().text;
  EXPECT_TRUE(proxy.Requests().back().starts_with("CONNECT api.invalid:443 HTTP/1.1\r\n"));
  EXPECT_EQ(proxy.Requests().size(), 2u);
}

}  // namespace
}  // namespace tarvo::http

namespace tarvo::http {
namespace {

TEST(CurlTransport, ConnectAndReadTimeOutsFromTheSettings) {
  // Answers a CONNECT only after 2 s: still connecting, for libcurl.
  TestHttpServer slowProxy([](const std::string&, int) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    return Answer{"HTTP/1.1 200 Connection established\r\n\r\n", TestHttpServer::Ending::kHold};
  });
  // Takes 2 s before its reply.
  TestHttpServer slowReply([](const std::string&, int) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    return Answer{TestHttpServer::Reply(200, {}, "late")};
  });
  const std::string proxyUrl = "http://127.0.0.1:" + std::to_string(slowProxy.port());
  struct Case {
    const char* name;
    std::map<std::string, std::string> variables;
    std::string url;
    TransportSettings settings;
    const char* errorPart;  // "" for success
  };
  SilentListener silent;
  const Case cases[] = {
      {"connect through a proxy",
       {{"https_proxy", proxyUrl}},
       "https://api.invalid/",
       {std::chrono::milliseconds(300), std::nullopt, nullptr, std::nullopt},
       ": Proxy CONNECT aborted due to timeout"},
      {"read",
       {},
       slowReply.Url("/"),
       {kDefaultConnectTimeout, std::chrono::milliseconds(300), nullptr, std::nullopt},
       ": read timed out: no data for 300 milliseconds"},
      {"read, longer than the pause",
       {},
       slowReply.Url("/"),
       {kDefaultConnectTimeout, std::chrono::milliseconds(5000), nullptr, std::nullopt},
       ""},
      // The call's limit replaces the transport's own 10 s.
      {"TLS handshake",
       {},
       silent.Url(),
       {kDefaultConnectTimeout, std::nullopt, nullptr, std::chrono::milliseconds(300)},
       ": TLS handshake timed out after 300 milliseconds"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CurlTransport curl(CurlOptions{environmentOf(c.variables), "tarvo/test", kMaxBodyBytes, "libcurl.so.4"});
    curl.Configure(c.settings);
    const auto start = std::chrono::steady_clock::now();
    Result<Response> result = curl.Send(Request{"GET", c.url, {}, ""});
    const auto elapsed = std::chrono::steady_clock::now() - start;
    if (std::string(c.errorPart).empty()) {
      ASSERT_TRUE(result.ok()) << result.error().text;
      EXPECT_EQ(result->body, "late");
      continue;
    }
    ASSERT_FALSE(result.ok());
    EXPECT_NE(result.error().text.find(c.errorPart), std::string::npos) << result.error().text;
    // libcurl rounds its timers to the millisecond and may fire a hair early.
    EXPECT_GE(elapsed, std::chrono::milliseconds(250));
    EXPECT_LT(elapsed, std::chrono::milliseconds(1500));
  }
}

}  // namespace
}  // namespace tarvo::http
