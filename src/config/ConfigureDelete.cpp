/*
 * Builds configure delete, which needs --profile, and removes every profile of that name under the
 * configuration lock, loading the file only after the lock is held. When the deleted profile was
 * current, current moves to the first one left, or to "default" when none is left.
 */
#include "base/Strings.h"
#include "cli/Context.h"
#include "cli/Output.h"
#include "config/Configuration.h"
#include "config/Configure.h"
#include "config/Flags.h"

namespace tarvo::config {

cli::CommandPtr NewConfigureDeleteCommand(const World& world) {
  auto cmd = std::make_shared<cli::Command>();
  cmd->Name = "delete";
  cmd->Short = i18n::T("delete the specified profile", "删除指定配置");
  cmd->Usage = "delete --profile <profileName>";
  cmd->Run = [&world](cli::Context& ctx, const cli::Args&) -> Status {
    cli::Flag* f = ProfileFlag(ctx.Flags());
    auto [name, given] = f != nullptr ? f->GetValue() : std::pair<std::string, bool>{"", false};
    // Without the flag, given is false and nothing is loaded or locked.
    if (!given) {
      cli::Error(ctx.Stderr(), "missing --profile <profileName>\n");
      cli::Notice(ctx.Stderr(), "\nusage:\n  tarvo configure delete --profile <profileName>\n");
      return Error::Reported();
    }
    return doConfigureDelete(world, ctx, name);
  };
  return cmd;
}

Status doConfigureDelete(const World& world, cli::Context& ctx, const std::string& profileName) {
  std::ostream& errw = ctx.Stderr();
  // Locking before loading keeps another run's save from landing between this read and this save.
  Result<ConfigurationLock> lock = LockConfiguration(world);
  if (!lock.ok()) return lock.error();
  Result<Configuration> loaded = WithoutFault(loadConfiguration(world));
  if (!loaded.ok()) {
    cli::Error(errw, "ERROR: load configure failed: " + loaded.error().text + "\n");
    return Error::Reported();
  }
  Configuration cfg = std::move(loaded.value());

  std::vector<Profile> kept;
  // Every profile of that name goes, unlike PutProfile, which touches only the first.
  for (Profile& p : cfg.Profiles) {
    if (p.Name != profileName) kept.push_back(std::move(p));
  }
  // An unchanged count means no profile had that name.
  if (kept.size() == cfg.Profiles.size()) {
    cli::Error(errw, "Error: configuration profile `" + EchoText(profileName) + "` not found\n");
    return Error::Reported();
  }
  cfg.Profiles = std::move(kept);
  // An emptied list is written back as [], not null.
  cfg.profilesNull = false;
  if (cfg.CurrentProfile == profileName) cfg.CurrentProfile = cfg.Profiles.empty() ? "default" : cfg.Profiles[0].Name;

  Status saved = hookSaveConfiguration(SaveConfiguration)(world, cfg);
  if (!saved.ok()) {
    cli::Error(errw, "Error: save configuration failed " + saved.error().text + "\n");
    return Error::Reported();
  }
  return Success();
}

}  // namespace tarvo::config
