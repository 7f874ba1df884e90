#pragma once

#include <functional>
#include <optional>
#include <string>

#include "base/Result.h"
#include "cli/Context.h"
#include "config/Profile.h"

namespace tarvo::openapi {

// What one call needs of the user's profile: the profile itself, so that a
// field added to config::kProfileFields reaches the call without copying.
using CallProfile = config::Profile;

// The profile of this run with the command line's overrides applied. When
// the configuration file itself cannot be used, profile holds the load's
// error, fallback the first-run profile with the same overrides, and
// warning one line naming the file.
struct ProfileLoad {
  Result<CallProfile> profile;
  std::optional<CallProfile> fallback;
  std::string warning;
};

using ProfileLoader = std::function<ProfileLoad(cli::Context&)>;

}  // namespace tarvo::openapi
