#include <sys/stat.h>

#include <cerrno>

#include "base/DirectoryLock.h"
#include "base/Fatal.h"
#include "base/Files.h"
#include "base/Strings.h"
#include "cli/Context.h"
#include "config/Configuration.h"
#include "config/Flags.h"
#include "config/Legacy.h"

namespace tarvo::config {

std::function<HomePathFunc(HomePathFunc)> hookGetHomePath = defaultHookGetHomePath;
std::function<LoadConfigurationFunc(LoadConfigurationFunc)> hookLoadConfiguration = [](LoadConfigurationFunc f) {
  return f;
};
std::function<SaveConfigurationFunc(SaveConfigurationFunc)> hookSaveConfiguration = [](SaveConfigurationFunc f) {
  return f;
};

std::string GetHomePath(const World& world) {
  std::string home = world.getenv("HOMEDRIVE") + world.getenv("HOMEPATH");
  if (home.empty()) home = world.getenv("USERPROFILE");
  return home;
}

HomePathFunc defaultHookGetHomePath(HomePathFunc real) {
  return [real = std::move(real)](const World& world) {
    std::string home = real(world);
    if (home.empty()) home = world.getenv("HOME");
    if (home.empty()) home = world.userHome();
    return home;
  };
}

namespace {

// The errno of stat(path), 0 when it succeeds.
int statErrno(const std::string& path, struct stat* st = nullptr) {
  struct stat local;
  return ::stat(path.c_str(), st != nullptr ? st : &local) == 0 ? 0 : errno;
}

}  // namespace

std::string GetConfigPath(const World& world) {
  const std::string path = hookGetHomePath(GetHomePath)(world) + "/.tarvo";
  if (statErrno(path) == ENOENT) {
    Status made = MakeDirectories(path, 0755);
    if (!made.ok()) FatalStop(made.error().text);
  }
  return path;
}

std::string defaultConfigFile(const World& world) { return GetConfigPath(world) + "/config.json"; }

Result<Loaded> LoadConfiguration(const World& world, const std::string& path) {
  if (statErrno(path) == ENOENT) {
    std::optional<Loaded> migrated = MigrateLegacyConfiguration(world);
    if (!migrated) return Loaded{NewConfiguration(), std::nullopt};
    if (migrated->fault) return std::move(*migrated);
    // A migration only ever creates the default file; one that exists
    // (when path names another, missing file, or another run has just
    // migrated) is never replaced.
    Result<ConfigurationLock> lock = LockConfiguration(world);
    if (!lock.ok()) {
      migrated->fault = "save failed " + lock.error().text;
      return std::move(*migrated);
    }
    if (statErrno(defaultConfigFile(world)) != ENOENT) return std::move(*migrated);
    Status saved = SaveConfiguration(world, migrated->configuration);
    if (!saved.ok()) migrated->fault = "save failed " + saved.error().text;
    return std::move(*migrated);
  }
  auto data = ReadFile(path);
  if (!data.ok()) return Error::Plain("reading config from '" + path + "' failed " + data.error().text);
  return NewConfigFromBytes(data.value());
}

Status SaveConfiguration(const World& world, const Configuration& configuration) {
  return ReplaceFile(defaultConfigFile(world), encodeConfiguration(configuration), 0600);
}

namespace {
// Locks this process already holds: a migration inside a locked `configure`
// must not wait for its own lock.
int heldLocks = 0;
}  // namespace

ConfigurationLock::ConfigurationLock(DirectoryLock lock) : lock_(std::move(lock)) { ++heldLocks; }

ConfigurationLock::ConfigurationLock(ConfigurationLock&& other) noexcept : lock_(std::move(other.lock_)) {
  ++heldLocks;
}

ConfigurationLock::~ConfigurationLock() { --heldLocks; }

Result<ConfigurationLock> LockConfiguration(const World& world, const LockWait& wait) {
  if (heldLocks > 0) return ConfigurationLock(DirectoryLock());
  Result<DirectoryLock> lock = LockDirectory(GetConfigPath(world), wait);
  if (!lock.ok()) return lock.error();
  return ConfigurationLock(std::move(lock.value()));
}

Result<Configuration> WithoutFault(Result<Loaded> loaded) {
  if (!loaded.ok()) return Error::Plain(loaded.error().text);
  if (loaded->fault) return Error::Plain(*loaded->fault);
  return std::move(loaded->configuration);
}

Result<Profile> KnownProfile(Result<SelectedProfile> selected) {
  if (!selected.ok()) return selected.error();
  if (!selected->found) return Error::Plain("unknown profile " + EchoText(selected->profile.Name) + ", run configure to check");
  return std::move(selected->profile);
}

Result<Loaded> loadConfiguration(const World& world) {
  return hookLoadConfiguration(LoadConfiguration)(world, defaultConfigFile(world));
}

Result<SelectedProfile> LoadProfile(const World& world, const std::string& path, const std::string& name) {
  Result<Configuration> loaded = WithoutFault(hookLoadConfiguration(LoadConfiguration)(world, path));
  if (!loaded.ok()) return Error::Plain("init config failed " + loaded.error().text);
  auto parent = std::make_shared<const Configuration>(std::move(loaded.value()));
  auto [profile, found] = parent->GetProfile(name.empty() ? parent->CurrentProfile : name);
  profile.parent = parent;
  return SelectedProfile{std::move(profile), found};
}

Result<SelectedProfile> LoadCurrentProfile(const World& world) { return LoadProfile(world, defaultConfigFile(world), ""); }

Result<Profile> LoadProfileWithContext(const World& world, cli::Context& ctx) {
  Profile profile;
  if (world.getenv("ZEPHRACLOUD_IGNORE_PROFILE") == "TRUE") {
    profile = NewProfile("default");
    profile.RegionId = "jc-central-1";
  } else {
    cli::Flag* pathFlag = ConfigurePathFlag(ctx.Flags());
    const std::string path =
        pathFlag != nullptr && pathFlag->IsAssigned() ? pathFlag->GetValue().first : defaultConfigFile(world);
    cli::Flag* nameFlag = ProfileFlag(ctx.Flags());
    const std::string name = nameFlag != nullptr && nameFlag->IsAssigned() ? nameFlag->GetValue().first : "";
    Result<Profile> loaded = KnownProfile(LoadProfile(world, path, name));
    if (!loaded.ok()) return loaded.error();
    profile = std::move(loaded.value());
  }
  profile.OverwriteWithFlags(ctx);
  return profile;
}

Profile Configuration::GetCurrentProfile(const World& world, cli::Context& ctx) const {
  std::string name = CurrentProfile;
  if (cli::Flag* f = ProfileFlag(ctx.Flags()); f != nullptr && f->IsAssigned()) name = f->GetValue().first;
  if (name.empty() || name == "default") {
    for (const char* variable : {"ZEPHRACLOUD_PROFILE", "ZEPHRA_CLOUD_PROFILE", "ZEPCLOUD_PROFILE"}) {
      std::string value = world.getenv(variable);
      if (!value.empty()) {
        name = std::move(value);
        break;
      }
    }
  }
  Profile profile = GetProfile(name).first;
  profile.OverwriteWithFlags(ctx);
  return profile;
}

}  // namespace tarvo::config
