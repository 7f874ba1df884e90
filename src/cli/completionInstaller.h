#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Result.h"
#include "base/World.h"
#include "cli/Command.h"
#include "cli/Completion.h"

namespace tarvo::cli {

// `auto-completion [--uninstall]`: registers the program's completion in the
// user's bash and zsh start-up files, or takes it out again. world supplies
// MOCK_USER_HOME_DIR, TMPDIR and the user's home directory.
CommandPtr NewAutoCompleteCommand(const World& world);

using BinaryPathGetter = std::function<Result<std::string>()>;
// Takes the real executable-path getter and returns the one to call; tests
// replace it. By default it returns its argument.
extern std::function<BinaryPathGetter(BinaryPathGetter)> hookGetBinaryPath;

// The running executable's absolute path.
Result<std::string> getBinaryPath();

// What an installer that did not fail did: changed the file, or found it
// already in the wanted state, which is no fault; settled then says so
// ("already installed in ...", "does not installed in ...").
struct installerOutcome {
  std::optional<std::string> settled;
};

// A new temporary file, open for writing, that receives an rc file's kept lines.
struct tempFile {
  int fd = -1;
  std::string path;
};
using tempFileMaker = std::function<Result<tempFile>()>;
// "complete-<digits>" in dir, created exclusively with mode 0600.
tempFileMaker systemTempFile(std::string dir);

class completionInstaller {
 public:
  virtual ~completionInstaller() = default;
  virtual Result<installerOutcome> Install(const std::string& cmd, const std::string& bin) = 0;
  virtual Result<installerOutcome> Uninstall(const std::string& cmd, const std::string& bin) = 0;
};
using InstallerPtr = std::unique_ptr<completionInstaller>;

class bashInstaller final : public completionInstaller {
 public:
  bashInstaller(std::string rcPath, tempFileMaker makeTemp) : rc(std::move(rcPath)), makeTemp_(std::move(makeTemp)) {}
  Result<installerOutcome> Install(const std::string& cmd, const std::string& bin) override;
  Result<installerOutcome> Uninstall(const std::string& cmd, const std::string& bin) override;

  std::string rc;

 private:
  tempFileMaker makeTemp_;
};

class zshInstaller final : public completionInstaller {
 public:
  zshInstaller(std::string rcPath, tempFileMaker makeTemp) : rc(std::move(rcPath)), makeTemp_(std::move(makeTemp)) {}
  Result<installerOutcome> Install(const std::string& cmd, const std::string& bin) override;
  Result<installerOutcome> Uninstall(const std::string& cmd, const std::string& bin) override;

  std::string rc;

 private:
  tempFileMaker makeTemp_;
};

// Home directory for the rc files: MOCK_USER_HOME_DIR (created if missing),
// else the user database's entry, else "".
std::string getHomeDir(const World& world);
// home joined with name and cleaned lexically ("" + ".bashrc" is ".bashrc").
std::string joinPath(const std::string& home, const std::string& name);
// Prints the candidate path on ctx's writer; returns it when it exists, else "".
std::string rcFile(Context& ctx, const std::string& home, const std::string& name);
// The first existing bash candidate, then .zshrc when it exists.
std::vector<InstallerPtr> completionInstallers(Context& ctx, const std::string& home, const tempFileMaker& makeTemp);

// File operations; errors read "<op> <path>: <reason>".
Result<bool> lineInFile(const std::string& name, const std::string& lookFor);
Status appendToFile(const std::string& name, const std::string& content);
Status removeFromFile(const std::string& name, const std::string& content, const tempFileMaker& makeTemp);
Result<std::string> removeContentToTempFile(const std::string& name, const std::string& content,
                                            const tempFileMaker& makeTemp);
Status copyFile(const std::string& src, const std::string& dst);

// Each returns false when an installer failed for a reason other than the
// file's state, so the command ends with status 1.
bool installCompletion(Context& ctx, const std::string& cmd, const World& world);
bool uninstallCompletion(Context& ctx, const std::string& cmd, const World& world);

}  // namespace tarvo::cli
