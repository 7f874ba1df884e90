/*
 * Keeps one process-wide Environment in a function-local static, which reads every variable and
 * the home as "" until SetEnvironment replaces it.
 */
#include "config/Environment.h"

#include <utility>

namespace tarvo::config {
namespace {

Environment& installed() {
  static Environment env{[](const std::string&) { return std::string(); }, [] { return std::string(); }};
  return env;
}

}  // namespace

void SetEnvironment(Environment environment) {
  // Empty functions are filled in, so Getenv never calls an empty std::function.
  if (!environment.getenv) environment.getenv = [](const std::string&) { return std::string(); };
  if (!environment.userHome) environment.userHome = [] { return std::string(); };
  installed() = std::move(environment);
}

const Environment& CurrentEnvironment() { return installed(); }

std::string Getenv(const std::string& name) { return installed().getenv(name); }

}  // namespace tarvo::config
