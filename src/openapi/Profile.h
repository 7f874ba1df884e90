#pragma once

#include <functional>
#include <string>

#include "base/Result.h"
#include "cli/Context.h"

namespace tarvo::openapi {

// What one call needs of the user's profile.
struct CallProfile {
  std::string Name;
  std::string RegionId;
  std::string AccessKeyId;
  std::string AccessKeySecret;
  std::string Language;
  std::string Protocol;
};

// Loads the profile of this run with the command line's overrides applied.
using ProfileLoader = std::function<Result<CallProfile>(cli::Context&)>;

}  // namespace tarvo::openapi
