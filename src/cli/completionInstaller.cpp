/*
 * Registers the program as its own shell completer in the user's bash and zsh start-up files, or
 * removes that registration. installCompletion and uninstallCompletion resolve the executable's
 * absolute path and choose the home directory. They then build one installer per rc file found:
 * the first bash candidate that exists, plus .zshrc when present. Each installer appends or
 * removes a single `complete` line, and for zsh it also adds loader lines. An installer that finds
 * its file already in the wanted state reports a settled message, not an error.
 */
#include "cli/completionInstaller.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "base/Files.h"
#include "base/Strings.h"
#include "cli/Context.h"
#include "cli/Output.h"
#include "i18n/Text.h"

namespace tarvo::cli {

// Identity by default, so the real getter passes through unchanged; of the two entry points, only
// uninstallCompletion calls through this hook.
std::function<BinaryPathGetter(BinaryPathGetter)> hookGetBinaryPath = [](BinaryPathGetter fn) { return fn; };

namespace {

// Lines zsh needs before its `complete` works; Install adds each one only when the rc lacks that
// exact line.
const std::string kCompinitLine = "autoload -U +X compinit && compinit -i";
const std::string kBashcompinitLine = "autoload -U +X bashcompinit && bashcompinit -i";
// Searched in this order; only the first one that exists gets the bash line.
const char* const kBashCandidates[] = {".bashrc", ".bash_profile", ".bash_login", ".profile"};

tarvo::Error sysError(const char* op, const std::string& path, int errnum) {
  return tarvo::Error::Plain(SystemErrorText(op, path, errnum));
}

// The path is written unquoted into a shell start-up file, so anything the
// shell could split or interpret there is refused.
Status checkPathIsPlain(const std::string& bin) {
  // Checked byte by byte, so every non-ASCII byte fails, UTF-8 letters included. For example,
  // "/opt/my tools/x" is refused at the space.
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

std::string tempDirectory(const Getenv& getenv) {
  // An empty or unset TMPDIR falls back to /tmp.
  std::string dir = getenv("TMPDIR");
  return dir.empty() ? std::string("/tmp") : dir;
}

// settled carries the reason the file was left as it was; changed leaves it empty, which callers
// read as "the file was written".
installerOutcome settled(std::string text) { return installerOutcome{std::move(text)}; }
installerOutcome changed() { return installerOutcome{}; }

// The text shown for an installer that failed or left its file alone.
std::string messageOf(const Result<installerOutcome>& st) {
  // An ok outcome from changed() yields "", but callers only print for errors or settled outcomes.
  return st.ok() ? st->settled.value_or("") : st.error().text;
}

}  // namespace

Result<std::string> getBinaryPath() {
  // readlink neither adds a NUL nor reports truncation, so a result that fills the buffer is
  // retried at double the size. A 4096-byte target gives n == 4096, and the buffer grows to 8192.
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
  // A relative link target is resolved against the current directory.
  if (!buf.empty() && buf[0] == '/') return buf;
  std::string cwd(4096, '\0');
  if (::getcwd(cwd.data(), cwd.size()) == nullptr) return sysError("getwd", ".", errno);
  // getcwd writes a NUL-terminated string into the zero-filled buffer, so the first NUL marks
  // where it ends.
  cwd.resize(cwd.find('\0'));
  return joinPath(cwd, buf);
}

std::string getHomeDir(const World& world) {
  // A non-empty MOCK_USER_HOME_DIR replaces the real home. The test shows that a path whose parent
  // is missing is returned but not created.
  const std::string mock = world.getenv("MOCK_USER_HOME_DIR");
  if (!mock.empty()) {
    (void)MakeDirectory(mock, 0777);  // errors, "exists" among them, are ignored
    return mock;
  }
  return world.userHome();
}

std::string rcFile(Context& ctx, const std::string& home, const std::string& name) {
  const std::string path = joinPath(home, name);
  // Every candidate probed is printed, whether it exists or not.
  Print(ctx.Writer(), path + "\n");
  struct stat st {};
  // Any stat failure, not only a missing file, counts as absent.
  return ::stat(path.c_str(), &st) == 0 ? path : std::string();
}

std::vector<InstallerPtr> completionInstallers(Context& ctx, const std::string& home, const tempFileMaker& makeTemp) {
  std::vector<InstallerPtr> installers;
  // The break keeps it to at most one bash installer, for the first candidate present.
  for (const char* name : kBashCandidates) {
    const std::string rc = rcFile(ctx, home, name);
    if (!rc.empty()) {
      installers.push_back(std::make_unique<bashInstaller>(rc, makeTemp));
      break;
    }
  }
  // .zshrc is probed whether or not a bash file was found.
  const std::string zshrc = rcFile(ctx, home, ".zshrc");
  if (!zshrc.empty()) installers.push_back(std::make_unique<zshInstaller>(zshrc, makeTemp));
  return installers;
}

std::string bashInstaller::line(const std::string& cmd, const std::string& bin) const {
  // Example: cmd "app" and bin "/b/x" give "complete -C /b/x app".
  return "complete -C " + bin + " " + cmd;
}

std::string zshInstaller::line(const std::string& cmd, const std::string& bin) const {
  return "complete -o nospace -F " + bin + " " + cmd;
}

// zsh knows `complete` only after bashcompinit, whose `complete` needs
// compinit: each missing loader comes before the line.
std::vector<std::string> zshInstaller::loaders() const { return {kCompinitLine, kBashcompinitLine}; }

Result<installerOutcome> rcInstaller::Install(const std::string& cmd, const std::string& bin) {
  // The path is refused before the rc is read, so a rejected path never touches the file.
  if (Status safe = checkPathIsPlain(bin); !safe.ok()) return safe.error();
  const std::string wanted = line(cmd, bin);
  Result<std::string> data = ReadFile(rc);
  if (!data.ok()) return data.error();
  const std::vector<std::string> lines = splitLines(data.value());
  const auto has = [&lines](const std::string& l) { return std::find(lines.begin(), lines.end(), l) != lines.end(); };
  // The match is on whole lines from splitLines, so a copy with extra spaces counts as absent and
  // a new line is appended.
  if (has(wanted)) return settled("already installed in " + rc);
  std::string content;
  // Loaders come before the wanted line in the appended block, in loaders() order. Any loader
  // already present anywhere in the file is skipped.
  for (const std::string& loader : loaders()) {
    if (!has(loader)) content += loader + "\n";
  }
  content += wanted;
  if (Status st = appendToFile(rc, content); !st.ok()) return st.error();
  return changed();
}

Result<installerOutcome> rcInstaller::Uninstall(const std::string& cmd, const std::string& bin) {
  const std::string wanted = line(cmd, bin);
  // Only the wanted line is looked for and removed; loader lines that Install added stay in the
  // file.
  Result<bool> present = lineInFile(rc, wanted);
  if (!present.ok()) return present.error();
  if (!present.value()) return settled("does not installed in " + rc);
  // Uses the installer's temp-file maker. The tests show a .bck copy that stays when the rewrite
  // fails and is dropped when it succeeds.
  if (Status st = removeFromFile(rc, wanted, makeTemp_); !st.ok()) return st.error();
  return changed();
}

bool installCompletion(Context& ctx, const std::string& cmd, const World& world) {
  Result<std::string> bin = getBinaryPath();
  if (!bin.ok()) {
    // Nothing was installed or removed: a failure, not the state asked for.
    Error(ctx.Stderr(), "can't get binary path " + bin.error().text);
    return false;
  }
  // clean drops only for real errors; a settled outcome prints a message but leaves the result
  // true.
  bool clean = true;
  for (const InstallerPtr& installer :
       completionInstallers(ctx, getHomeDir(world), systemTempFile(tempDirectory(world.getenv), world.random))) {
    Result<installerOutcome> st = installer->Install(cmd, bin.value());
    if (!st.ok() || st->settled) {
      Error(ctx.Stderr(), "install completion failed for " + bin.value() + " " + messageOf(st) + "\n");
      clean = clean && st.ok();
    }
  }
  return clean;
}

bool uninstallCompletion(Context& ctx, const std::string& cmd, const World& world) {
  // Goes through the hook so tests can supply the path.
  Result<std::string> bin = hookGetBinaryPath(getBinaryPath)();
  if (!bin.ok()) {
    // Nothing was installed or removed: a failure, not the state asked for.
    Error(ctx.Stderr(), "can't get binary path " + bin.error().text);
    return false;
  }
  bool clean = true;
  for (const InstallerPtr& installer :
       completionInstallers(ctx, getHomeDir(world), systemTempFile(tempDirectory(world.getenv), world.random))) {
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
  // world is captured by reference, so the World passed in must outlive the command.
  cmd->Run = [&world, uninstallFlag](Context& ctx, const Args&) -> Status {
    const bool clean = uninstallFlag->IsAssigned() ? uninstallCompletion(ctx, "tarvo", world)
                                                   : installCompletion(ctx, "tarvo", world);
    // Each failure was already printed to stderr above; this only marks the command as failed.
    if (!clean) return tarvo::Error::Reported();
    return Success();
  };
  return cmd;
}

}  // namespace tarvo::cli
