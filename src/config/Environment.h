#pragma once

#include <functional>
#include <string>

namespace tarvo::config {

// The parts of the outside world the configuration reads. The entry point
// installs the real ones; tests install maps and temporary homes.
struct Environment {
  // The value of an environment variable; an unset variable reads as "".
  std::function<std::string(const std::string& name)> getenv;
  // The current user's home directory from the user database, "" if unknown.
  std::function<std::string()> userHome;
};

// Until SetEnvironment is called, every variable and the user home read as "".
void SetEnvironment(Environment environment);
const Environment& CurrentEnvironment();
std::string Getenv(const std::string& name);

}  // namespace tarvo::config
