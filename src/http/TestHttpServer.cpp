#include "http/TestHttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>

namespace tarvo::http {
namespace {

constexpr int kReadTimeoutSeconds = 5;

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

size_t contentLength(const std::string& head) {
  std::string lower;
  for (char c : head) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  size_t at = lower.find("\r\ncontent-length:");
  if (at == std::string::npos) return 0;
  return std::strtoul(head.c_str() + at + 17, nullptr, 10);
}

std::string pemOf(int (*write)(BIO*, void*), void* object) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
  write(bio.get(), object);
  char* data = nullptr;
  long length = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<size_t>(length));
}

// One connection, plain or TLS.
class Connection {
 public:
  Connection(int fd, SSL_CTX* tls) : fd_(fd) {
    timeval timeout{kReadTimeoutSeconds, 0};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    if (tls != nullptr) {
      ssl_ = SSL_new(tls);
      SSL_set_fd(ssl_, fd_);
      ok_ = SSL_accept(ssl_) == 1;  // fails when the client rejects the certificate
    }
  }
  ~Connection() {
    if (ssl_ != nullptr) {
      if (ok_) SSL_shutdown(ssl_);
      SSL_free(ssl_);
    }
    close(fd_);
  }

  bool ok() const { return ok_; }

  bool readMore(std::string& into) {
    char buffer[65536];
    long n = ssl_ != nullptr ? SSL_read(ssl_, buffer, sizeof buffer) : read(fd_, buffer, sizeof buffer);
    if (n <= 0) return false;
    into.append(buffer, static_cast<size_t>(n));
    return true;
  }

  void writeAll(const std::string& bytes) {
    for (size_t sent = 0; sent < bytes.size();) {
      long n = ssl_ != nullptr ? SSL_write(ssl_, bytes.data() + sent, static_cast<int>(bytes.size() - sent))
                               : send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return;
      sent += static_cast<size_t>(n);
    }
  }

  void reset() {
    linger hard{1, 0};
    setsockopt(fd_, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    ok_ = false;
  }

  // Ends the sending side and lets the client read to the end before the
  // socket goes.
  void finish() {
    if (ssl_ == nullptr) shutdown(fd_, SHUT_WR);
    std::string rest;
    while (ssl_ == nullptr && readMore(rest) && rest.size() < (1u << 20)) {
    }
  }

 private:
  int fd_;
  SSL* ssl_ = nullptr;
  bool ok_ = true;
};

}  // namespace

TestCertificate MakeTestCertificate(const std::string& subjectAltNames) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* certificate = X509_new();
  X509_set_version(certificate, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
  X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
  X509_gmtime_adj(X509_getm_notAfter(certificate), 3600);
  X509_set_pubkey(certificate, key);
  X509_NAME* name = X509_get_subject_name(certificate);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("tarvo test"), -1,
                             -1, 0);
  X509_set_issuer_name(certificate, name);
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
  for (auto [nid, value] : {std::pair<int, std::string>{NID_subject_alt_name, subjectAltNames},
                            {NID_basic_constraints, "critical,CA:TRUE"}}) {
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
  }
  X509_sign(certificate, key, EVP_sha256());

  TestCertificate out;
  out.certificatePem = pemOf([](BIO* b, void* x) { return PEM_write_bio_X509(b, static_cast<X509*>(x)); },
                             certificate);
  out.keyPem = pemOf(
      [](BIO* b, void* k) {
        return PEM_write_bio_PrivateKey(b, static_cast<EVP_PKEY*>(k), nullptr, nullptr, 0, nullptr, nullptr);
      },
      key);
  char hash[16];
  std::snprintf(hash, sizeof hash, "%08lx", X509_subject_name_hash(certificate));
  out.subjectHash = hash;
  X509_free(certificate);
  EVP_PKEY_free(key);
  return out;
}

TestHttpServer::TestHttpServer(Handler handler, std::optional<TestCertificate> tls)
    : handler_(std::move(handler)) {
  // A client that hangs up mid-handshake must not kill the test process:
  // TLS writes go through write(2), which raises SIGPIPE.
  std::signal(SIGPIPE, SIG_IGN);
  if (tls) {
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    std::unique_ptr<BIO, decltype(&BIO_free)> certificate(
        BIO_new_mem_buf(tls->certificatePem.data(), static_cast<int>(tls->certificatePem.size())), BIO_free);
    std::unique_ptr<BIO, decltype(&BIO_free)> key(
        BIO_new_mem_buf(tls->keyPem.data(), static_cast<int>(tls->keyPem.size())), BIO_free);
    X509* x509 = PEM_read_bio_X509(certificate.get(), nullptr, nullptr, nullptr);
    EVP_PKEY* pkey = PEM_read_bio_PrivateKey(key.get(), nullptr, nullptr, nullptr);
    if (SSL_CTX_use_certificate(context, x509) != 1 || SSL_CTX_use_PrivateKey(context, pkey) != 1) {
      throw std::runtime_error("TLS set-up");
    }
    X509_free(x509);
    EVP_PKEY_free(pkey);
    tls_ = context;
  }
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
  SSL_CTX_free(static_cast<SSL_CTX*>(tls_));
}

std::string TestHttpServer::Url(std::string_view pathAndQuery) const {
  return std::string(tls_ != nullptr ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) +
         std::string(pathAndQuery);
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
  for (int index = 0;;) {
    pollfd fds[2] = {{listener_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) return;
    if (fds[1].revents != 0) return;
    int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    Connection connection(fd, static_cast<SSL_CTX*>(tls_));
    if (!connection.ok()) continue;  // a TLS handshake the client gave up

    std::string request;
    size_t headEnd;
    while ((headEnd = request.find("\r\n\r\n")) == std::string::npos && connection.readMore(request)) {
    }
    if (headEnd != std::string::npos) {
      size_t total = headEnd + 4 + contentLength(request.substr(0, headEnd + 2));
      while (request.size() < total && connection.readMore(request)) {
      }
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      requests_.push_back(request);
    }
    Answer answer = handler_(request, index++);
    connection.writeAll(answer.bytes);
    if (answer.ending == Ending::kReset) {
      connection.reset();
    } else if (answer.ending == Ending::kHold) {
      for (std::string ignored; connection.readMore(ignored);) ignored.clear();
    } else {
      connection.finish();
    }
  }
}

int UnusedPort() {
  int fd = boundSocket();
  int port = portOf(fd);
  close(fd);  // bound but never listening, then closed: connections are refused
  return port;
}

}  // namespace tarvo::http
