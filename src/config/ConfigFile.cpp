#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "base/Fatal.h"
#include "base/Files.h"
#include "base/Strings.h"
#include "cli/Context.h"
#include "config/Configuration.h"
#include "config/Environment.h"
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

std::string GetHomePath() {
  std::string home = Getenv("HOMEDRIVE") + Getenv("HOMEPATH");
  if (home.empty()) home = Getenv("USERPROFILE");
  return home;
}

HomePathFunc defaultHookGetHomePath(HomePathFunc real) {
  return [real = std::move(real)] {
    std::string home = real();
    if (home.empty()) home = Getenv("HOME");
    if (home.empty()) home = CurrentEnvironment().userHome();
    return home;
  };
}

namespace {

// The errno of stat(path), 0 when it succeeds.
int statErrno(const std::string& path, struct stat* st = nullptr) {
  struct stat local;
  return ::stat(path.c_str(), st != nullptr ? st : &local) == 0 ? 0 : errno;
}

// mkdir -p: an element that exists must be a directory (or a link to one).
Status makeDirectories(const std::string& path, mode_t mode) {
  size_t pos = 0;
  while (pos != std::string::npos) {
    pos = path.find('/', pos + 1);
    const std::string prefix = path.substr(0, pos);
    if (prefix.empty() || prefix == "/") continue;
    if (::mkdir(prefix.c_str(), mode) == 0) continue;
    const int err = errno;
    struct stat st;
    if (::stat(prefix.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
    return Error::Plain(SystemErrorText("mkdir", prefix, err));
  }
  return Success();
}

// The file a path finally names when its last element is a symbolic link,
// so that saving replaces the target and the link survives.
Result<std::string> resolveLinks(std::string path) {
  for (int depth = 0; depth < 40; ++depth) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char target[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), target, sizeof target);
    if (n < 0) return Error::Plain(SystemErrorText("readlink", path, errno));
    if (static_cast<size_t>(n) >= sizeof target) return Error::Plain(SystemErrorText("readlink", path, ENAMETOOLONG));
    std::string next(target, static_cast<size_t>(n));
    if (next.empty() || next[0] != '/') {
      const size_t slash = path.rfind('/');
      next = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + next;
    }
    path = std::move(next);
  }
  return Error::Plain(SystemErrorText("open", path, ELOOP));
}

bool writeAll(int fd, const std::string& data) {
  size_t off = 0;
  while (off < data.size()) {
    const ssize_t n = ::write(fd, data.data() + off, data.size() - off);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    off += static_cast<size_t>(n);
  }
  return true;
}

// Writes data to a temporary file beside path and renames it over path, so
// a reader never sees a half-written file and a failure keeps the old one.
// The temporary file holds the secret: it is created 0600 and removed on
// every failure.
Status replaceFile(const std::string& path, const std::string& data) {
  auto target = resolveLinks(path);
  if (!target.ok()) return target.error();
  const std::string& file = target.value();

  mode_t mode = 0600;
  struct stat st;
  if (::stat(file.c_str(), &st) == 0) mode = st.st_mode & 07777;

  const size_t slash = file.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : file.substr(0, slash));
  std::string tmpl = (slash == std::string::npos ? std::string() : file.substr(0, slash + 1)) + ".config.json.XXXXXX";
  const int fd = ::mkstemp(tmpl.data());
  if (fd < 0) return Error::Plain(SystemErrorText("open", file, errno));

  auto fail = [&](const char* op, int err) -> Status {
    ::close(fd);
    ::unlink(tmpl.c_str());
    return Error::Plain(SystemErrorText(op, file, err));
  };
  if (mode != 0600 && ::fchmod(fd, mode) != 0) return fail("chmod", errno);
  if (!writeAll(fd, data)) return fail("write", errno);
  if (::fsync(fd) != 0) return fail("sync", errno);
  if (::close(fd) != 0) {
    const int err = errno;
    ::unlink(tmpl.c_str());
    return Error::Plain(SystemErrorText("close", file, err));
  }
  if (::rename(tmpl.c_str(), file.c_str()) != 0) {
    const int err = errno;
    ::unlink(tmpl.c_str());
    return Error::Plain(SystemErrorText("rename", file, err));
  }
  // Make the rename itself durable; the file is already in place if this fails.
  const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return Success();
}

}  // namespace

std::string GetConfigPath() {
  const std::string path = hookGetHomePath(GetHomePath)() + "/.tarvo";
  if (statErrno(path) == ENOENT) {
    Status made = makeDirectories(path, 0755);
    if (!made.ok()) FatalStop(made.error().text);
  }
  return path;
}

std::string defaultConfigFile() { return GetConfigPath() + "/config.json"; }

LoadResult LoadConfiguration(const std::string& path) {
  if (statErrno(path) == ENOENT) {
    LoadResult migrated = MigrateLegacyConfiguration();
    if (migrated.error) return migrated;
    if (!migrated.configuration) return LoadResult{NewConfiguration(), std::nullopt};
    // A migration only ever creates the default file; one that exists
    // (when path names another, missing file) is never replaced.
    if (statErrno(defaultConfigFile()) != ENOENT) return migrated;
    Status saved = SaveConfiguration(*migrated.configuration);
    if (!saved.ok()) migrated.error = "save failed " + saved.error().text;
    return migrated;
  }
  auto data = ReadFile(path);
  if (!data.ok()) return LoadResult{std::nullopt, "reading config from '" + path + "' failed " + data.error().text};
  return NewConfigFromBytes(data.value());
}

Status SaveConfiguration(const Configuration& configuration) {
  return replaceFile(defaultConfigFile(), encodeConfiguration(configuration));
}

LoadResult loadConfiguration() { return hookLoadConfiguration(LoadConfiguration)(defaultConfigFile()); }

ProfileResult LoadProfile(const std::string& path, const std::string& name) {
  LoadResult loaded = hookLoadConfiguration(LoadConfiguration)(path);
  ProfileResult result;
  if (loaded.error) {
    result.error = "init config failed " + *loaded.error;
    return result;
  }
  if (!loaded.configuration) loaded.configuration = NewConfiguration();
  auto parent = std::make_shared<const Configuration>(std::move(*loaded.configuration));
  const std::string chosen = name.empty() ? parent->CurrentProfile : name;
  auto [profile, found] = parent->GetProfile(chosen);
  profile.parent = parent;
  result.profile = std::move(profile);
  if (!found) {
    result.error = "unknown profile " + chosen + ", run configure to check";
    result.unknownProfile = true;
  }
  return result;
}

ProfileResult LoadCurrentProfile() { return LoadProfile(defaultConfigFile(), ""); }

Result<Profile> LoadProfileWithContext(cli::Context& ctx) {
  Profile profile;
  if (Getenv("ZEPHRACLOUD_IGNORE_PROFILE") == "TRUE") {
    profile = NewProfile("default");
    profile.RegionId = "jc-central-1";
  } else {
    cli::Flag* pathFlag = ConfigurePathFlag(ctx.Flags());
    const std::string path =
        pathFlag != nullptr && pathFlag->IsAssigned() ? pathFlag->GetValue().first : defaultConfigFile();
    cli::Flag* nameFlag = ProfileFlag(ctx.Flags());
    const std::string name = nameFlag != nullptr && nameFlag->IsAssigned() ? nameFlag->GetValue().first : "";
    ProfileResult loaded = LoadProfile(path, name);
    if (loaded.error) return Error::Plain(*loaded.error);
    profile = std::move(loaded.profile);
  }
  profile.OverwriteWithFlags(ctx);
  return profile;
}

Profile Configuration::GetCurrentProfile(cli::Context& ctx) const {
  std::string name = CurrentProfile;
  if (cli::Flag* f = ProfileFlag(ctx.Flags()); f != nullptr && f->IsAssigned()) name = f->GetValue().first;
  if (name.empty() || name == "default") {
    for (const char* variable : {"ZEPHRACLOUD_PROFILE", "ZEPHRA_CLOUD_PROFILE", "ZEPCLOUD_PROFILE"}) {
      std::string value = Getenv(variable);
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
