#pragma once

// A small HTTP or HTTPS server on 127.0.0.1 for tests, run by one thread.
// It takes one request per connection, records its raw bytes, answers what
// the handler says and ends the connection.

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tarvo::http {

// A self-signed certificate and its key, both PEM.
struct TestCertificate {
  std::string certificatePem;
  std::string keyPem;
  std::string subjectHash;  // the file name stem a hashed certificate directory uses
};
// subjectAltNames in the usual form, e.g. "DNS:localhost,IP:127.0.0.1".
TestCertificate MakeTestCertificate(const std::string& subjectAltNames);

class TestHttpServer {
 public:
  // kHold keeps the connection open after the answer, reading and dropping
  // what comes, until the client gives up on it.
  enum class Ending { kClose, kReset, kHold };
  struct Answer {
    std::string bytes;  // written as they are
    Ending ending = Ending::kClose;
  };
  // Called with the raw request (head and body) and its number from 0.
  using Handler = std::function<Answer(const std::string& request, int index)>;

  // With a certificate the server speaks TLS (HTTP/1.1 only).
  explicit TestHttpServer(Handler handler, std::optional<TestCertificate> tls = std::nullopt);
  ~TestHttpServer();
  TestHttpServer(const TestHttpServer&) = delete;
  TestHttpServer& operator=(const TestHttpServer&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:<port>" (https with TLS) followed by pathAndQuery.
  std::string Url(std::string_view pathAndQuery = "/") const;
  std::vector<std::string> Requests() const;

  // A complete response with Content-Length and Connection: close.
  static std::string Reply(int status, const std::vector<std::string>& headerLines, std::string_view body);

 private:
  void serve();

  Handler handler_;
  void* tls_ = nullptr;  // SSL_CTX
  int listener_ = -1;
  int wakeRead_ = -1, wakeWrite_ = -1;
  int port_ = 0;
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

// A port on 127.0.0.1 where nothing listens: connecting is refused.
int UnusedPort();

}  // namespace tarvo::http
