#pragma once

// The profile file: ~/.tarvo/config.json, its records, how it is read and
// written, and how the profile of one run is chosen.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/DirectoryLock.h"
#include "base/Result.h"
#include "base/World.h"
#include "config/Profile.h"

namespace tarvo::cli {
class Context;
}

namespace tarvo::config {

// A profile with the defaults: "default_region", "zh", "https", "json".
Profile NewProfile(const std::string& name);

// The root record of the file.
struct Configuration {
  std::string CurrentProfile;
  std::vector<Profile> Profiles;
  std::string MetaPath;  // kept from the file and written back; nothing reads it
  // An empty list is written as null when it was read as null or built from
  // nothing (a migration without profiles), and as [] otherwise.
  bool profilesNull = true;

  // A copy of the first profile of that name and true; else a profile with
  // only Name set and false.
  std::pair<Profile, bool> GetProfile(const std::string& name) const;
  // Replaces the first profile of the same name, or appends it.
  void PutProfile(const Profile& profile);
  // The existing profile of that name, or a new default one appended.
  Profile NewProfile(const std::string& name);
  // The profile a `configure get` shows: --profile or the current name, the
  // profile variables when that name is empty or "default", then the
  // override flags. A missing profile is a name-only profile, not an error.
  Profile GetCurrentProfile(const World& world, cli::Context& ctx) const;
};

// CurrentProfile "default" with the single default profile.
Configuration NewConfiguration();

// A configuration and the first fault met while loading it: a file that
// does not decode cleanly still gives what decoded (over the defaults), and
// a migration that cannot be saved still gives what it migrated.
// `configure list` shows both; every other caller treats a fault as an error.
struct Loaded {
  Configuration configuration;
  std::optional<std::string> fault;
};

// The configuration of a load without a fault; else the load's error or its
// fault, as a plain error.
Result<Configuration> WithoutFault(Result<Loaded> loaded);

// The profile a load selected. found is false when the configuration has no
// profile of that name: the profile then has only Name and parent set.
// Start-up goes on with it so that `configure` can repair the file.
struct SelectedProfile {
  Profile profile;
  bool found = true;
};

// The selected profile; a name not found is the error "unknown profile
// <name>, run configure to check".
Result<Profile> KnownProfile(Result<SelectedProfile> selected);

// HOMEDRIVE followed by HOMEPATH when not empty, else USERPROFILE.
std::string GetHomePath(const World& world);
// The home directory followed by "/.tarvo", created with its parents (0755)
// when missing. A home that cannot hold it (missing, read-only) is no fault
// here: reading then finds no file, and only a save fails (LockConfiguration).
std::string GetConfigPath(const World& world);
// GetConfigPath() + "/config.json", the only file that is ever saved.
std::string defaultConfigFile(const World& world);

// Loads the file at path; a missing file is a first run (legacy migration,
// else the default configuration). The error: the file cannot be read.
Result<Loaded> LoadConfiguration(const World& world, const std::string& path);
// The text decoded over NewConfiguration().
Loaded NewConfigFromBytes(std::string_view bytes);
// Writes the configuration to the default file without ever leaving it half
// written; on failure the previous file is unchanged.
Status SaveConfiguration(const World& world, const Configuration& configuration);

// Holds the configuration directory's lock: every read-modify-save of the
// file runs under it, so concurrent runs do not drop each other's changes.
// Readers take none: a save replaces the file whole.
class ConfigurationLock {
 public:
  explicit ConfigurationLock(DirectoryLock lock);
  ConfigurationLock(ConfigurationLock&& other) noexcept;
  ConfigurationLock& operator=(ConfigurationLock&&) = delete;
  ~ConfigurationLock();

 private:
  DirectoryLock lock_;
};
// Locks GetConfigPath() (creating it if needed), waiting up to 10 s for
// another process, by the world's clock and sleep unless wait brings its
// own; a lock this process already holds is not taken again.
// A directory that cannot be created is the error "cannot create the
// configuration directory <dir>: <system error>".
Result<ConfigurationLock> LockConfiguration(const World& world, const LockWait& wait = {});

// A configuration file that could not be used: its path and why (the load's
// error or fault, on one line).
struct FileProblem {
  std::string path;
  std::string reason;

  // "WARNING: configuration file <path> not used: <reason>", no line end.
  std::string Warning() const;
};

// text without a final line end, followed by " (<path>)" unless it names
// path already: a decoding fault alone does not say which file it is about.
std::string NamingFile(const std::string& text, const std::string& path);

// LoadConfiguration of the default file, through hookLoadConfiguration.
Result<Loaded> loadConfiguration(const World& world);
// The profile name (or, for "", the current one) from the file at path.
// When the file itself cannot be used, problem (if given) tells which and why.
Result<SelectedProfile> LoadProfile(const World& world, const std::string& path, const std::string& name,
                                    std::optional<FileProblem>* problem = nullptr);
Result<SelectedProfile> LoadCurrentProfile(const World& world, std::optional<FileProblem>* problem = nullptr);
// The profile of one API call: ZEPHRACLOUD_IGNORE_PROFILE, --config-path,
// --profile, then the override flags.
Result<Profile> LoadProfileWithContext(const World& world, cli::Context& ctx,
                                       std::optional<FileProblem>* problem = nullptr);

// The file's text: tab-indented, keys in fixed order, no final line break.
std::string encodeConfiguration(const Configuration& configuration);
// One profile object as `configure get` shows it (secret as given).
std::string encodeProfile(const Profile& profile, std::string_view indent);

using HomePathFunc = std::function<std::string(const World& world)>;
using LoadConfigurationFunc = std::function<Result<Loaded>(const World& world, const std::string& path)>;
using SaveConfigurationFunc = std::function<Status(const World& world, const Configuration& configuration)>;

// Each takes the real operation and returns the one to call. The home hook's
// default falls back to $HOME and then the user database when GetHomePath
// finds nothing; the other two return their argument.
extern std::function<HomePathFunc(HomePathFunc)> hookGetHomePath;
extern std::function<LoadConfigurationFunc(LoadConfigurationFunc)> hookLoadConfiguration;
extern std::function<SaveConfigurationFunc(SaveConfigurationFunc)> hookSaveConfiguration;

HomePathFunc defaultHookGetHomePath(HomePathFunc real);

}  // namespace tarvo::config
