#include "cli/completionInstaller.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>

#include "base/Files.h"
#include "base/Strings.h"
#include "cli/Context.h"
#include "cli/Output.h"
#include "i18n/Text.h"

namespace tarvo::cli {

std::function<BinaryPathGetter(BinaryPathGetter)> hookGetBinaryPath = [](BinaryPathGetter fn) { return fn; };

namespace {

const std::string kCompinitLine = "autoload -U +X compinit && compinit -i";
const std::string kBashcompinitLine = "autoload -U +X bashcompinit && bashcompinit -i";
const char* const kBashCandidates[] = {".bashrc", ".bash_profile", ".bash_login", ".profile"};

std::string bashLine(const std::string& bin, const std::string& cmd) { return "complete -C " + bin + " " + cmd; }
std::string zshLine(const std::string& bin, const std::string& cmd) {
  return "complete -o nospace -F " + bin + " " + cmd;
}

tarvo::Error sysError(const char* op, const std::string& path, int errnum) {
  return tarvo::Error::Plain(SystemErrorText(op, path, errnum));
}

// The path is written unquoted into a shell start-up file, so anything the
// shell could split or interpret there is refused.
Status checkPathIsPlain(const std::string& bin) {
  for (unsigned char c : bin) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '/' || c == '.' || c == '_' || c == '+' || c == '-' || c == '@';
    if (!plain) {
      return tarvo::Error::Plain(
          "unsafe path: only letters, digits and /._+-@ can be written into a shell start-up file");
    }
  }
  return Success();
}

// Lines end at LF, with one CR right before it dropped; a last line without
// LF counts as a line.
std::vector<std::string> splitLines(const std::string& data) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < data.size()) {
    const size_t nl = data.find('\n', start);
    if (nl == std::string::npos) {
      lines.push_back(data.substr(start));
      break;
    }
    size_t end = nl;
    if (end > start && data[end - 1] == '\r') --end;
    lines.push_back(data.substr(start, end - start));
    start = nl + 1;
  }
  return lines;
}

Status closeChecked(int fd, const std::string& path) {
  if (::close(fd) != 0 && errno != EINTR) return sysError("close", path, errno);
  return Success();
}

std::string tempDirectory(const Getenv& getenv) {
  std::string dir = getenv("TMPDIR");
  return dir.empty() ? std::string("/tmp") : dir;
}

installerOutcome settled(std::string text) { return installerOutcome{std::move(text)}; }
installerOutcome changed() { return installerOutcome{}; }

// The text shown for an installer that failed or left its file alone.
std::string messageOf(const Result<installerOutcome>& st) {
  return st.ok() ? st->settled.value_or("") : st.error().text;
}

}  // namespace

Result<std::string> getBinaryPath() {
  std::string buf(4096, '\0');
  for (;;) {
    const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
    if (n < 0) return sysError("readlink", "/proc/self/exe", errno);
    if (static_cast<size_t>(n) < buf.size()) {
      buf.resize(static_cast<size_t>(n));
      break;
    }
    buf.resize(buf.size() * 2);
  }
  if (!buf.empty() && buf[0] == '/') return buf;
  std::string cwd(4096, '\0');
  if (::getcwd(cwd.data(), cwd.size()) == nullptr) return sysError("getwd", ".", errno);
  cwd.resize(cwd.find('\0'));
  return joinPath(cwd, buf);
}

tempFileMaker systemTempFile(std::string dir) {
  return [dir = std::move(dir)]() -> Result<tempFile> {
    std::random_device seed;
    std::mt19937 gen(seed());
    const std::string prefix = (!dir.empty() && dir.back() == '/' ? dir : dir + "/") + "complete-";
    for (int attempt = 0;; ++attempt) {
      const std::string path = prefix + std::to_string(static_cast<uint32_t>(gen()));
      const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      if (fd >= 0) return tempFile{fd, path};
      if (errno != EEXIST || attempt >= 10000) return sysError("open", path, errno);
    }
  };
}

std::string joinPath(const std::string& home, const std::string& name) {
  std::string joined = home.empty() ? name : (name.empty() ? home : home + "/" + name);
  if (joined.empty()) return joined;
  const bool rooted = joined[0] == '/';
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= joined.size()) {
    size_t slash = joined.find('/', start);
    if (slash == std::string::npos) slash = joined.size();
    const std::string part = joined.substr(start, slash - start);
    start = slash + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (!rooted) {
        parts.push_back(part);
      }
      continue;
    }
    parts.push_back(part);
  }
  std::string out = rooted ? "/" : "";
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += '/';
    out += parts[i];
  }
  if (out.empty()) out = ".";
  return out;
}

std::string getHomeDir(const World& world) {
  const std::string mock = world.getenv("MOCK_USER_HOME_DIR");
  if (!mock.empty()) {
    (void)MakeDirectory(mock, 0777);  // errors, "exists" among them, are ignored
    return mock;
  }
  return world.userHome();
}

std::string rcFile(Context& ctx, const std::string& home, const std::string& name) {
  const std::string path = joinPath(home, name);
  Print(ctx.Writer(), path + "\n");
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? path : std::string();
}

std::vector<InstallerPtr> completionInstallers(Context& ctx, const std::string& home, const tempFileMaker& makeTemp) {
  std::vector<InstallerPtr> installers;
  for (const char* name : kBashCandidates) {
    const std::string rc = rcFile(ctx, home, name);
    if (!rc.empty()) {
      installers.push_back(std::make_unique<bashInstaller>(rc, makeTemp));
      break;
    }
  }
  const std::string zshrc = rcFile(ctx, home, ".zshrc");
  if (!zshrc.empty()) installers.push_back(std::make_unique<zshInstaller>(zshrc, makeTemp));
  return installers;
}

Result<bool> lineInFile(const std::string& name, const std::string& lookFor) {
  Result<std::string> data = ReadFile(name);
  if (!data.ok()) return data.error();
  for (const std::string& line : splitLines(data.value())) {
    if (line == lookFor) return true;
  }
  return false;
}

Status appendToFile(const std::string& name, const std::string& content) {
  const int fd = ::open(name.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) return sysError("open", name, errno);
  struct stat before {};
  const bool sized = ::fstat(fd, &before) == 0;
  Status written = WriteAll(fd, "\n" + content + "\n", name);
  if (!written.ok()) {
    // A full disk may take part of the block: a cut line would run at every
    // shell start-up, so the file goes back to what it was.
    if (sized) (void)::ftruncate(fd, before.st_size);
    ::close(fd);
    return written;
  }
  return closeChecked(fd, name);
}

Status copyFile(const std::string& src, const std::string& dst) {
  const int in = ::open(src.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return sysError("open", src, errno);
  // A new copy is no more readable than its source: a private rc file must
  // not leave a world-readable backup behind.
  mode_t mode = 0666;
  struct stat st {};
  if (::fstat(in, &st) == 0) mode = st.st_mode & 0666;
  const int out = ::open(dst.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (out < 0) {
    const int err = errno;
    ::close(in);
    return sysError("open", dst, err);
  }
  Result<std::string> data = ReadAll(in, src);
  ::close(in);
  if (!data.ok()) {
    ::close(out);
    return data.error();
  }
  Status written = WriteAll(out, data.value(), dst);
  if (!written.ok()) {
    ::close(out);
    return written;
  }
  return closeChecked(out, dst);
}

Result<std::string> removeContentToTempFile(const std::string& name, const std::string& content,
                                            const tempFileMaker& makeTemp) {
  const int in = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return sysError("open", name, errno);
  Result<tempFile> tmp = makeTemp();
  if (!tmp.ok()) {
    ::close(in);
    return tmp.error();
  }
  const tempFile& t = tmp.value();
  Result<std::string> data = ReadAll(in, name);
  ::close(in);
  if (!data.ok()) {
    ::close(t.fd);
    return data.error();
  }
  std::string kept;
  for (const std::string& line : splitLines(data.value())) {
    if (line != content) kept += line + "\n";
  }
  // The rc file is rebuilt from this copy, so an incomplete copy must stop
  // the removal instead of truncating the rc file.
  Status written = WriteAll(t.fd, kept, t.path);
  if (!written.ok()) {
    ::close(t.fd);
    return written.error();
  }
  Status closed = closeChecked(t.fd, t.path);
  if (!closed.ok()) return closed.error();
  return t.path;
}

Status removeFromFile(const std::string& name, const std::string& content, const tempFileMaker& makeTemp) {
  const std::string backup = name + ".bck";
  if (Status st = copyFile(name, backup); !st.ok()) return st;
  Result<std::string> tmp = removeContentToTempFile(name, content, makeTemp);
  if (!tmp.ok()) return tmp.error();
  if (Status st = copyFile(tmp.value(), name); !st.ok()) return st;
  if (::unlink(backup.c_str()) != 0) return sysError("remove", backup, errno);
  return Success();
}

Result<installerOutcome> bashInstaller::Install(const std::string& cmd, const std::string& bin) {
  if (Status safe = checkPathIsPlain(bin); !safe.ok()) return safe.error();
  const std::string line = bashLine(bin, cmd);
  Result<bool> present = lineInFile(rc, line);
  if (!present.ok()) return present.error();
  if (present.value()) return settled("already installed in " + rc);
  if (Status st = appendToFile(rc, line); !st.ok()) return st.error();
  return changed();
}

Result<installerOutcome> bashInstaller::Uninstall(const std::string& cmd, const std::string& bin) {
  const std::string line = bashLine(bin, cmd);
  Result<bool> present = lineInFile(rc, line);
  if (!present.ok()) return present.error();
  if (!present.value()) return settled("does not installed in " + rc);
  if (Status st = removeFromFile(rc, line, makeTemp_); !st.ok()) return st.error();
  return changed();
}

Result<installerOutcome> zshInstaller::Install(const std::string& cmd, const std::string& bin) {
  if (Status safe = checkPathIsPlain(bin); !safe.ok()) return safe.error();
  const std::string line = zshLine(bin, cmd);
  Result<std::string> data = ReadFile(rc);
  if (!data.ok()) return data.error();
  bool hasLine = false;
  bool hasCompinit = false;
  bool hasBashcompinit = false;
  for (const std::string& l : splitLines(data.value())) {
    hasLine = hasLine || l == line;
    hasCompinit = hasCompinit || l == kCompinitLine;
    hasBashcompinit = hasBashcompinit || l == kBashcompinitLine;
  }
  if (hasLine) return settled("already installed in " + rc);
  // zsh knows `complete` only after bashcompinit, whose `complete` needs
  // compinit: each missing loader comes before the line.
  std::string content;
  if (!hasCompinit) content += kCompinitLine + "\n";
  if (!hasBashcompinit) content += kBashcompinitLine + "\n";
  content += line;
  if (Status st = appendToFile(rc, content); !st.ok()) return st.error();
  return changed();
}

Result<installerOutcome> zshInstaller::Uninstall(const std::string& cmd, const std::string& bin) {
  const std::string line = zshLine(bin, cmd);
  Result<bool> present = lineInFile(rc, line);
  if (!present.ok()) return present.error();
  if (!present.value()) return settled("does not installed in " + rc);
  if (Status st = removeFromFile(rc, line, makeTemp_); !st.ok()) return st.error();
  return changed();
}

bool installCompletion(Context& ctx, const std::string& cmd, const World& world) {
  Result<std::string> bin = getBinaryPath();
  if (!bin.ok()) {
    // Nothing was installed or removed: a failure, not the state asked for.
    Error(ctx.Stderr(), "can't get binary path " + bin.error().text);
    return false;
  }
  bool clean = true;
  for (const InstallerPtr& installer :
       completionInstallers(ctx, getHomeDir(world), systemTempFile(tempDirectory(world.getenv)))) {
    Result<installerOutcome> st = installer->Install(cmd, bin.value());
    if (!st.ok() || st->settled) {
      Error(ctx.Stderr(), "install completion failed for " + bin.value() + " " + messageOf(st) + "\n");
      clean = clean && st.ok();
    }
  }
  return clean;
}

bool uninstallCompletion(Context& ctx, const std::string& cmd, const World& world) {
  Result<std::string> bin = hookGetBinaryPath(getBinaryPath)();
  if (!bin.ok()) {
    // Nothing was installed or removed: a failure, not the state asked for.
    Error(ctx.Stderr(), "can't get binary path " + bin.error().text);
    return false;
  }
  bool clean = true;
  for (const InstallerPtr& installer :
       completionInstallers(ctx, getHomeDir(world), systemTempFile(tempDirectory(world.getenv)))) {
    Result<installerOutcome> st = installer->Uninstall(cmd, bin.value());
    if (!st.ok() || st->settled) {
      Error(ctx.Stderr(), "uninstall " + messageOf(st) + " failed\n");
      clean = clean && st.ok();
    }
  }
  return clean;
}

CommandPtr NewAutoCompleteCommand(const World& world) {
  auto cmd = std::make_shared<Command>();
  cmd->Name = "auto-completion";
  cmd->Short = i18n::T("enable auto completion", "启用自动完成");
  cmd->Usage = "auto-completion [--uninstall]";
  auto uninstallFlag = std::make_shared<Flag>();
  uninstallFlag->Name = "uninstall";
  uninstallFlag->Short = i18n::T("uninstall auto completion", "卸载自动完成");
  cmd->Flags().Add(uninstallFlag);
  cmd->Run = [&world, uninstallFlag](Context& ctx, const Args&) -> Status {
    const bool clean = uninstallFlag->IsAssigned() ? uninstallCompletion(ctx, "tarvo", world)
                                                   : installCompletion(ctx, "tarvo", world);
    if (!clean) return tarvo::Error::Reported();
    return Success();
  };
  return cmd;
}

}  // namespace tarvo::cli
