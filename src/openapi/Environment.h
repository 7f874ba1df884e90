#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <ostream>

#include "http/HttpTransport.h"
#include "http/RetryingClient.h"

namespace tarvo::openapi {

// The outside world of an API call, replaced in tests.
struct Environment {
  std::ostream* out = nullptr;  // the dry-run dump
  std::ostream* log = nullptr;  // the HTTP client's log lines
  std::function<std::chrono::system_clock::time_point()> now;
  // A new transport for every call.
  std::function<std::unique_ptr<http::HttpTransport>()> newTransport;
  http::RetryEnvironment retry;
};

}  // namespace tarvo::openapi
