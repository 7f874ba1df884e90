#include "http/TestHttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace tarvo::http {
namespace {

constexpr int kReadTimeoutMs = 5000;

sockaddr_in loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

int boundSocket() {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket");
  sockaddr_in address = loopback(0);
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) throw std::runtime_error("bind");
  return fd;
}

int portOf(int fd) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  return ntohs(address.sin_port);
}

bool readMore(int fd, std::string& into) {
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, kReadTimeoutMs) <= 0) return false;
  char buffer[65536];
  ssize_t n = read(fd, buffer, sizeof buffer);
  if (n <= 0) return false;
  into.append(buffer, static_cast<size_t>(n));
  return true;
}

size_t contentLength(const std::string& head) {
  std::string lower;
  for (char c : head) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  size_t at = lower.find("\r\ncontent-length:");
  if (at == std::string::npos) return 0;
  return std::strtoul(head.c_str() + at + 17, nullptr, 10);
}

}  // namespace

TestHttpServer::TestHttpServer(Handler handler) : handler_(std::move(handler)) {
  listener_ = boundSocket();
  if (listen(listener_, 16) != 0) throw std::runtime_error("listen");
  port_ = portOf(listener_);
  int pipeEnds[2];
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  wakeRead_ = pipeEnds[0];
  wakeWrite_ = pipeEnds[1];
  thread_ = std::thread([this] { serve(); });
}

TestHttpServer::~TestHttpServer() {
  (void)!write(wakeWrite_, "x", 1);
  thread_.join();
  close(listener_);
  close(wakeRead_);
  close(wakeWrite_);
}

std::string TestHttpServer::Url(std::string_view pathAndQuery) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(pathAndQuery);
}

std::vector<std::string> TestHttpServer::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

std::string TestHttpServer::Reply(int status, const std::vector<std::string>& headerLines,
                                  std::string_view body) {
  std::string out;
  out.reserve(body.size() + 1024);
  out += "HTTP/1.1 " + std::to_string(status) + " Whatever\r\n";
  for (const std::string& line : headerLines) out += line + "\r\n";
  out += "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
  out += body;
  return out;
}

void TestHttpServer::serve() {
  for (int index = 0;; ++index) {
    pollfd fds[2] = {{listener_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) return;
    if (fds[1].revents != 0) return;
    int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;

    std::string request;
    size_t headEnd;
    while ((headEnd = request.find("\r\n\r\n")) == std::string::npos && readMore(connection, request)) {
    }
    if (headEnd != std::string::npos) {
      size_t total = headEnd + 4 + contentLength(request.substr(0, headEnd + 2));
      while (request.size() < total && readMore(connection, request)) {
      }
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      requests_.push_back(request);
    }
    Answer answer = handler_(request, index);
    for (size_t sent = 0; sent < answer.bytes.size();) {
      ssize_t n = send(connection, answer.bytes.data() + sent, answer.bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<size_t>(n);
    }
    if (answer.ending == Ending::kReset) {
      linger hard{1, 0};
      setsockopt(connection, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    } else {
      shutdown(connection, SHUT_WR);
      // Let the client read to the end before the socket goes.
      std::string rest;
      while (readMore(connection, rest) && rest.size() < (1u << 20)) {
      }
    }
    close(connection);
  }
}

int UnusedPort() {
  int fd = boundSocket();
  int port = portOf(fd);
  close(fd);  // bound but never listening, then closed: connections are refused
  return port;
}

}  // namespace tarvo::http
