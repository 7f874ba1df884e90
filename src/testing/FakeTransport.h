#pragma once

// A recording HttpTransport for tests. Each stub answers one request: the
// first unused stub whose method and URL prefix match it. A request that no
// stub answers gets an error and fails the test; so does a stub that is never
// used, when the fake goes out of scope.
//
//   FakeTransport fake;
//   fake.Fail("connection refused").Reply(200, R"({"ok":true})", {"POST", "https://ecs."});
//   ... run the code under test with `fake` ...
//   EXPECT_EQ(fake.requests()[1].body, "...");

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "http/HttpTransport.h"

namespace tarvo::testing {

using http::HttpTransport;
using http::Request;
using http::Response;

class FakeTransport : public HttpTransport {
 public:
  // Empty fields match anything.
  struct Match {
    std::string method;
    std::string urlPrefix;
  };

  FakeTransport() = default;
  FakeTransport(const FakeTransport&) = delete;
  FakeTransport& operator=(const FakeTransport&) = delete;

  ~FakeTransport() override {
    for (const std::string& stub : UnusedStubs()) ADD_FAILURE() << "HTTP stub never used: " << stub;
    for (const std::string& request : unanswered_) ADD_FAILURE() << "HTTP request with no stub: " << request;
  }

  FakeTransport& Reply(Response response, Match match = {}) {
    stubs_.push_back(Stub{std::move(match), std::move(response), false, http::FailureKind::kNotSent});
    return *this;
  }
  FakeTransport& Reply(int status, std::string body, Match match = {}) {
    return Reply(Response{status, {}, std::move(body), std::nullopt}, std::move(match));
  }
  // An attempt that gets no HTTP response, with this error text; kind says
  // whether the request got out (by default it did not, as when connecting
  // fails).
  FakeTransport& Fail(std::string errorText, Match match = {}, http::FailureKind kind = http::FailureKind::kNotSent) {
    stubs_.push_back(Stub{std::move(match), Error::Plain(std::move(errorText)), false, kind});
    return *this;
  }
  FakeTransport& Fail(std::string errorText, http::FailureKind kind) { return Fail(std::move(errorText), {}, kind); }

  Result<Response> Send(const Request& request) override {
    requests_.push_back(request);
    for (Stub& stub : stubs_) {
      if (stub.used || !matches(stub.match, request)) continue;
      stub.used = true;
      lastFailure_ = stub.kind;
      return stub.outcome;
    }
    unanswered_.push_back(request.method + " " + request.url);
    lastFailure_ = http::FailureKind::kNotSent;
    return Error::Plain("no stub for " + request.method + " " + request.url);
  }

  http::FailureKind LastFailure() const override { return lastFailure_; }

  // Every request that reached Send, in order.
  const std::vector<Request>& requests() const { return requests_; }

  std::vector<std::string> UnusedStubs() const {
    std::vector<std::string> unused;
    for (const Stub& stub : stubs_) {
      if (stub.used) continue;
      std::string what = stub.match.method.empty() ? "any method" : stub.match.method;
      what += stub.match.urlPrefix.empty() ? " any URL" : " " + stub.match.urlPrefix + "*";
      unused.push_back(what);
    }
    return unused;
  }

 private:
  struct Stub {
    Match match;
    Result<Response> outcome;
    bool used;
    http::FailureKind kind;
  };

  static bool matches(const Match& match, const Request& request) {
    return (match.method.empty() || match.method == request.method) &&
           request.url.compare(0, match.urlPrefix.size(), match.urlPrefix) == 0;
  }

  std::vector<Stub> stubs_;
  std::vector<Request> requests_;
  std::vector<std::string> unanswered_;
  http::FailureKind lastFailure_ = http::FailureKind::kNotSent;
};

}  // namespace tarvo::testing
