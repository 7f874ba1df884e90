#pragma once

// A small HTTP server on 127.0.0.1 for tests, run by one thread. It takes one
// request per connection, records its raw bytes, answers what the handler
// says and ends the connection.

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tarvo::http {

class TestHttpServer {
 public:
  enum class Ending { kClose, kReset };
  struct Answer {
    std::string bytes;  // written as they are
    Ending ending = Ending::kClose;
  };
  // Called with the raw request (head and body) and its number from 0.
  using Handler = std::function<Answer(const std::string& request, int index)>;

  explicit TestHttpServer(Handler handler);
  ~TestHttpServer();
  TestHttpServer(const TestHttpServer&) = delete;
  TestHttpServer& operator=(const TestHttpServer&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:<port>" followed by pathAndQuery.
  std::string Url(std::string_view pathAndQuery = "/") const;
  std::vector<std::string> Requests() const;

  // A complete response with Content-Length and Connection: close.
  static std::string Reply(int status, const std::vector<std::string>& headerLines, std::string_view body);

 private:
  void serve();
  void handle(int connection);

  Handler handler_;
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
