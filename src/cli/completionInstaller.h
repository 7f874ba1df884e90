#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Files.h"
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

class completionInstaller {
 public:
  virtual ~completionInstaller() = default;
  virtual Result<installerOutcome> Install(const std::string& cmd, const std::string& bin) = 0;
  virtual Result<installerOutcome> Uninstall(const std::string& cmd, const std::string& bin) = 0;
};
using InstallerPtr = std::unique_ptr<completionInstaller>;

// One rc file's registration, installed and removed the same way for every
// shell: a line that names the executable, and the lines that must come
// before it once in the file.
class rcInstaller : public completionInstaller {
 public:
  Result<installerOutcome> Install(const std::string& cmd, const std::string& bin) final;
  Result<installerOutcome> Uninstall(const std::string& cmd, const std::string& bin) final;

  std::string rc;

 protected:
  rcInstaller(std::string rcPath, tempFileMaker makeTemp) : rc(std::move(rcPath)), makeTemp_(std::move(makeTemp)) {}
  virtual std::string line(const std::string& cmd, const std::string& bin) const = 0;
  virtual std::vector<std::string> loaders() const { return {}; }

 private:
  tempFileMaker makeTemp_;
};

// bash: `complete -C <bin> <cmd>`.
class bashInstaller final : public rcInstaller {
 public:
  bashInstaller(std::string rcPath, tempFileMaker makeTemp) : rcInstaller(std::move(rcPath), std::move(makeTemp)) {}

 private:
  std::string line(const std::string& cmd, const std::string& bin) const override;
};

// zsh: the same `complete` through bashcompinit, which needs compinit.
class zshInstaller final : public rcInstaller {
 public:
  zshInstaller(std::string rcPath, tempFileMaker makeTemp) : rcInstaller(std::move(rcPath), std::move(makeTemp)) {}

 private:
  std::string line(const std::string& cmd, const std::string& bin) const override;
  std::vector<std::string> loaders() const override;
};

// Home directory for the rc files: MOCK_USER_HOME_DIR (created if missing),
// else the user database's entry, else "".
std::string getHomeDir(const World& world);
// Prints the candidate path on ctx's writer; returns it when it exists, else "".
std::string rcFile(Context& ctx, const std::string& home, const std::string& name);
// The first existing bash candidate, then .zshrc when it exists.
std::vector<InstallerPtr> completionInstallers(Context& ctx, const std::string& home, const tempFileMaker& makeTemp);

// Each returns false when an installer failed for a reason other than the
// file's state, so the command ends with status 1.
bool installCompletion(Context& ctx, const std::string& cmd, const World& world);
bool uninstallCompletion(Context& ctx, const std::string& cmd, const World& world);

}  // namespace tarvo::cli
