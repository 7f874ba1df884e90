/*
 * Implements `configure set`, which creates or updates one profile from flags without prompting
 * and saves it as the current profile. It takes the configuration lock before reading anything and
 * keeps the lock result alive for the rest of the call. It loads the file and picks the profile
 * named by --profile, or else the current one. A --config-path file may supply a same-named
 * profile in its place; the flags are then applied, the mode is checked, and the result is saved
 * through the save hook.
 */
#include "cli/Context.h"
#include "cli/Output.h"
#include "config/Configuration.h"
#include "config/Configure.h"
#include "config/Flags.h"

namespace tarvo::config {

cli::CommandPtr NewConfigureSetCommand(const World& world) {
  auto cmd = std::make_shared<cli::Command>();
  cmd->Name = "set";
  cmd->Short = i18n::T("set config in non interactive mode", "使用非交互式方式进行配置");
  cmd->Usage = "set [--profile <profileName>] [--language {en|zh}] ...";
  AddFlags(cmd->Flags());
  AddConfigureFlags(cmd->Flags());
  cmd->Run = [&world](cli::Context& ctx, const cli::Args&) { return doConfigureSet(world, ctx.Writer(), ctx.Flags()); };
  return cmd;
}

Status doConfigureSet(const World& world, std::ostream& w, cli::FlagSet& flags) {
  Result<ConfigurationLock> lock = LockConfiguration(world);
  // A lock failure returns as it is, before the file is read.
  if (!lock.ok()) return lock.error();
  Result<Configuration> loaded = WithoutFault(loadConfiguration(world));
  if (!loaded.ok()) {
    cli::Error(w, "load configuration failed " + NamingFile(loaded.error().text, defaultConfigFile(world)) + "\n");
    return Error::Reported();
  }
  Configuration cfg = std::move(loaded.value());

  std::string name = cfg.CurrentProfile;
  // Only an assigned --profile counts, so the flag's default value "default" does not replace the
  // current profile.
  if (cli::Flag* f = ProfileFlag(flags); f != nullptr && f->IsAssigned()) name = f->GetValue().first;
  auto [profile, found] = cfg.GetProfile(name);
  // A name not in the file starts a new profile, which is added when saved.
  if (!found) profile = NewProfile(name);

  if (cli::Flag* f = ConfigurePathFlag(flags); f != nullptr && f->IsAssigned()) {
    std::optional<FileProblem> problem;
    Result<Profile> other = KnownProfile(LoadProfile(world, f->GetValue().first, name, &problem));
    if (!other.ok()) {
      // A file that cannot be used is named; an unknown profile in a good one is not.
      cli::Error(w, "load configuration file failed " +
                        (problem ? NamingFile(other.error().text, problem->path) + "\n" : other.error().text));
      return Error::Reported();
    }
    // The other file's profile replaces the whole profile from the main file, and the flags below
    // are applied on top of it.
    profile = std::move(other.value());
  }

  // A profile keeps its mode unless another is given.
  if (profile.Mode.empty()) profile.Mode = "AK";
  profile.OverwriteWithFlags(flags);
  // Every profile saved here gets json output, whatever it held before.
  profile.OutputFormat = "json";
  // A non-empty message from CheckMode ends the call before anything is saved.
  if (const std::string fault = CheckMode(profile); !fault.empty()) return Error::Plain(fault);
  KeepModeFields(profile);

  cfg.PutProfile(profile);
  cfg.CurrentProfile = profile.Name;
  // Saving goes through the hook so tests can make it fail; the file is left unchanged in that
  // case.
  Status saved = hookSaveConfiguration(SaveConfiguration)(world, cfg);
  if (!saved.ok()) {
    cli::Error(w, "save configuration failed " + saved.error().text);
    return Error::Reported();
  }
  return Success();
}

}  // namespace tarvo::config
