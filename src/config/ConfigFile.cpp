/*
 * Locates, loads, saves and locks the JSON configuration kept under .tarvo in the user's home, and
 * picks a profile from it. The home is found through a replaceable hook: HOMEDRIVE plus HOMEPATH
 * or USERPROFILE first, then HOME, then the user database. When the file is missing, a legacy
 * configuration is migrated and, under the configuration lock, written as the default file only if
 * none exists yet. Profile loaders turn load faults into errors or a FileProblem warning, then lay
 * command-line flags over the chosen profile.
 */
#include <sys/stat.h>

#include <cerrno>

#include "base/DirectoryLock.h"
#include "base/Files.h"
#include "base/Strings.h"
#include "cli/Context.h"
#include "config/Configuration.h"
#include "config/Flags.h"
#include "config/Legacy.h"

namespace tarvo::config {

// Wraps GetHomePath with the HOME and user-database fallbacks; tests can replace it.
std::function<HomePathFunc(HomePathFunc)> hookGetHomePath = defaultHookGetHomePath;
std::function<LoadConfigurationFunc(LoadConfigurationFunc)> hookLoadConfiguration = [](LoadConfigurationFunc f) {
  return f;
};
std::function<SaveConfigurationFunc(SaveConfigurationFunc)> hookSaveConfiguration = [](SaveConfigurationFunc f) {
  return f;
};

std::string GetHomePath(const World& world) {
  // The two parts are joined first, so either one alone still counts: HOMEDRIVE "C:" with no
  // HOMEPATH gives "C:".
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
  // errno is read right after the failing stat, before anything else can change it.
  return ::stat(path.c_str(), st != nullptr ? st : &local) == 0 ? 0 : errno;
}

std::string configDirectory(const World& world) { return hookGetHomePath(GetHomePath)(world) + "/.tarvo"; }

Status makeConfigDirectory(const std::string& path) {
  // Only a missing path is created; any other stat error counts as success here.
  if (statErrno(path) != ENOENT) return Success();
  return MakeDirectories(path, 0755);
}

}  // namespace

std::string GetConfigPath(const World& world) {
  const std::string path = configDirectory(world);
  (void)makeConfigDirectory(path);
  return path;
}

std::string defaultConfigFile(const World& world) { return GetConfigPath(world) + "/config.json"; }

Result<Loaded> LoadConfiguration(const World& world, const std::string& path) {
  // Only ENOENT leads to migration. Other stat errors fall through to ReadFile, which reports
  // them.
  if (statErrno(path) == ENOENT) {
    std::optional<Loaded> migrated = MigrateLegacyConfiguration(world);
    // No legacy data means a fresh configuration with no fault, and nothing is written.
    if (!migrated) return Loaded{NewConfiguration(), std::nullopt};
    // A migration that carries a fault is returned unsaved.
    if (migrated->fault) return std::move(*migrated);
    // A migration only ever creates the default file; one that exists
    // (when path names another, missing file, or another run has just
    // migrated) is never replaced.
    Result<ConfigurationLock> lock = LockConfiguration(world);
    if (!lock.ok()) {
      migrated->fault = "save failed " + lock.error().text;
      return std::move(*migrated);
    }
    // Checked after the lock is taken, so two runs cannot both write the file.
    if (statErrno(defaultConfigFile(world)) != ENOENT) return std::move(*migrated);
    Status saved = SaveConfiguration(world, migrated->configuration);
    // A failed save still returns the migrated configuration, with the fault recording why.
    if (!saved.ok()) migrated->fault = "save failed " + saved.error().text;
    return std::move(*migrated);
  }
  auto data = ReadFile(path);
  if (!data.ok()) return Error::Plain("reading config from '" + path + "' failed " + data.error().text);
  return NewConfigFromBytes(data.value());
}

Status SaveConfiguration(const World& world, const Configuration& configuration) {
  // Always writes the default file with owner-only mode 0600, whatever path was loaded.
  return ReplaceFile(defaultConfigFile(world), encodeConfiguration(configuration), 0600);
}

namespace {
// Locks this process already holds: a migration inside a locked `configure`
// must not wait for its own lock.
int heldLocks = 0;
}  // namespace

// Every constructor, the move constructor included, adds one and every destructor takes one away,
// so a moved-from lock's destructor balances its own increment.
ConfigurationLock::ConfigurationLock(DirectoryLock lock) : lock_(std::move(lock)) { ++heldLocks; }

ConfigurationLock::ConfigurationLock(ConfigurationLock&& other) noexcept : lock_(std::move(other.lock_)) {
  ++heldLocks;
}

ConfigurationLock::~ConfigurationLock() { --heldLocks; }

Result<ConfigurationLock> LockConfiguration(const World& world, const LockWait& wait) {
  // A nested call gets an empty DirectoryLock that still counts as held. For example, while
  // `configure` holds the lock, a migration inside LoadConfiguration sees heldLocks == 1 and does
  // not block.
  if (heldLocks > 0) return ConfigurationLock(DirectoryLock());
  const std::string dir = configDirectory(world);
  if (Status made = makeConfigDirectory(dir); !made.ok()) {
    return Error::Plain("cannot create the configuration directory " + dir + ": " + made.error().text);
  }
  LockWait worldWait = wait;
  // Wait callbacks left unset fall back to the world's clock and sleep.
  if (!worldWait.now) worldWait.now = world.now;
  if (!worldWait.sleep) worldWait.sleep = world.sleep;
  Result<DirectoryLock> lock = LockDirectory(dir, worldWait);
  if (!lock.ok()) return lock.error();
  return ConfigurationLock(std::move(lock.value()));
}

Result<Configuration> WithoutFault(Result<Loaded> loaded) {
  if (!loaded.ok()) return Error::Plain(loaded.error().text);
  // A configuration that loaded with a fault is treated as an error.
  if (loaded->fault) return Error::Plain(*loaded->fault);
  return std::move(loaded->configuration);
}

Result<Profile> KnownProfile(Result<SelectedProfile> selected) {
  if (!selected.ok()) return selected.error();
  if (!selected->found)
    return Error::Plain("unknown profile " + EchoText(selected->profile.Name) + ", run configure to check");
  return std::move(selected->profile);
}

Result<Loaded> loadConfiguration(const World& world) {
  return hookLoadConfiguration(LoadConfiguration)(world, defaultConfigFile(world));
}

namespace {

// A load error as one line: a legacy parse fault comes with blanks and a
// line end around it.
std::string oneLine(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  // Example: "\n  bad json \n" has its line ends turned into spaces, then is trimmed to "bad
  // json".
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

std::string FileProblem::Warning() const { return "WARNING: configuration file " + path + " not used: " + reason; }

std::string NamingFile(const std::string& text, const std::string& path) {
  std::string named = text;
  while (!named.empty() && named.back() == '\n') named.pop_back();
  if (named.find(path) == std::string::npos) named += " (" + path + ")";
  return named;
}

Result<SelectedProfile> LoadProfile(const World& world, const std::string& path, const std::string& name,
                                    std::optional<FileProblem>* problem) {
  Result<Configuration> loaded = WithoutFault(hookLoadConfiguration(LoadConfiguration)(world, path));
  if (!loaded.ok()) {
    if (problem != nullptr) {
      *problem = FileProblem{path, oneLine(loaded.error().text)};
    }
    return Error::Plain("init config failed " + loaded.error().text);
  }
  auto parent = std::make_shared<const Configuration>(std::move(loaded.value()));
  // An empty name selects the configuration's current profile; found is false for an unknown name.
  auto [profile, found] = parent->GetProfile(name.empty() ? parent->CurrentProfile : name);
  // The profile shares ownership of its configuration, so that data stays valid after loaded goes
  // out of scope.
  profile.parent = parent;
  return SelectedProfile{std::move(profile), found};
}

Result<SelectedProfile> LoadCurrentProfile(const World& world, std::optional<FileProblem>* problem) {
  return LoadProfile(world, defaultConfigFile(world), "", problem);
}

Result<Profile> LoadProfileWithContext(const World& world, cli::Context& ctx, std::optional<FileProblem>* problem) {
  Profile profile;
  // When this variable is exactly "TRUE", no file is read: a fresh default profile with a fixed
  // region is used, and flags are still laid over it below.
  if (world.getenv("ZEPHRACLOUD_IGNORE_PROFILE") == "TRUE") {
    profile = NewProfile("default");
    profile.RegionId = "jc-central-1";
  } else {
    cli::Flag* pathFlag = ConfigurePathFlag(ctx.Flags());
    const std::string path =
        pathFlag != nullptr && pathFlag->IsAssigned() ? pathFlag->GetValue().first : defaultConfigFile(world);
    cli::Flag* nameFlag = ProfileFlag(ctx.Flags());
    const std::string name = nameFlag != nullptr && nameFlag->IsAssigned() ? nameFlag->GetValue().first : "";
    Result<Profile> loaded = KnownProfile(LoadProfile(world, path, name, problem));
    if (!loaded.ok()) return loaded.error();
    profile = std::move(loaded.value());
  }
  // Flags override the profile's values in both branches.
  profile.OverwriteWithFlags(ctx.Flags());
  return profile;
}

Profile Configuration::GetCurrentProfile(const World& world, cli::Context& ctx) const {
  std::string name = CurrentProfile;
  if (cli::Flag* f = ProfileFlag(ctx.Flags()); f != nullptr && f->IsAssigned()) name = f->GetValue().first;
  // The environment is consulted only for an empty or "default" name, taking the first non-empty
  // of three variables in order. An explicit non-default profile flag therefore wins over them.
  if (name.empty() || name == "default") {
    for (const char* variable : {"ZEPHRACLOUD_PROFILE", "ZEPHRA_CLOUD_PROFILE", "ZEPCLOUD_PROFILE"}) {
      std::string value = world.getenv(variable);
      if (!value.empty()) {
        name = std::move(value);
        break;
      }
    }
  }
  // The found flag is dropped here, so an unknown name does not fail as it does through
  // KnownProfile.
  Profile profile = GetProfile(name).first;
  profile.OverwriteWithFlags(ctx.Flags());
  return profile;
}

}  // namespace tarvo::config
