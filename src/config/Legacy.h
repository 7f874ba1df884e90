#pragma once

// One-time migration of the credentials and settings files of the earlier
// tool (~/.tarvocli/credentials and ~/.tarvocli/configure).

#include <optional>
#include <string>

#include "base/Result.h"
#include "config/Configuration.h"

namespace tarvo::config {

// None when there is no credentials file. A credentials file that cannot be
// read or parsed gives the fault " parse failed: ...\n" and nothing to save.
std::optional<Loaded> MigrateLegacyConfiguration(const World& world);
// The profiles of the credentials file.
Loaded MigrateCredentials(const std::string& path);
// Adds the regions of the settings file to the profiles of the same name.
Status MigrateConfigure(const std::string& path, Configuration& configuration);

}  // namespace tarvo::config
