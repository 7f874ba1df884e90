#include "app/RootCommand.h"

#include <ostream>

#include "cli/Completion.h"
#include "cli/Output.h"
#include "cli/Version.h"
#include "cli/completionInstaller.h"
#include "config/Configuration.h"
#include "config/Configure.h"
#include "config/Flags.h"
#include "i18n/Text.h"
#include "openapi/CallSettings.h"
#include "openapi/Flags.h"

namespace tarvo::app {
namespace {

// The profile a run falls back on when the configuration file cannot be
// used: the first-run profile, with help in English as for a profile the
// file does not hold.
config::Profile fallbackProfile() {
  config::Profile p = config::NewProfile("default");
  p.Language = "en";
  return p;
}

openapi::ProfileLoad loadCallProfile(const World& world, cli::Context& ctx) {
  std::optional<config::FileProblem> problem;
  auto loaded = config::LoadProfileWithContext(world, ctx, &problem);
  if (loaded.ok()) return {std::move(loaded.value()), std::nullopt, ""};
  openapi::ProfileLoad load{loaded.error(), std::nullopt, ""};
  if (problem) {
    config::Profile fallback = fallbackProfile();
    fallback.OverwriteWithFlags(ctx.Flags());
    load.fallback = std::move(fallback);
    load.warning = problem->Warning();
  }
  return load;
}

}  // namespace

Result<RootCommand> NewRootCommand(const World& world, Catalogue catalogue, http::TransportFactory newTransport) {
  cli::DisableColor();
  std::ostream& out = *world.out;
  std::ostream& err = *world.err;

  // A file that cannot be used, or that lacks its current profile, must not
  // lock the user out of `configure`, which repairs it, nor of help; API
  // calls decide for themselves when they load their profile.
  std::optional<config::FileProblem> problem;
  Result<config::SelectedProfile> current = config::LoadCurrentProfile(world, &problem);
  if (!current.ok()) current = config::SelectedProfile{fallbackProfile(), false};
  if (!current->found) current->profile.Language = "en";
  i18n::SetLanguage(current->profile.Language);

  RootCommand root;
  root.commando = std::make_unique<openapi::Commando>(
      world, std::move(newTransport), current->profile,
      catalogue.index != nullptr ? catalogue::LoadRepository(*catalogue.index, std::move(catalogue.reader))
                                 : catalogue::LoadRepository(std::move(catalogue.reader)),
      [&world](cli::Context& ctx) { return loadCallProfile(world, ctx); });
  openapi::Commando* commando = root.commando.get();

  auto cmd = std::make_shared<cli::Command>();
  cmd->Name = "tarvo";
  cmd->Short = i18n::T(std::string("Quenbry Cloud Command Line Interface Version ") + cli::Version,
                       std::string("霁川云CLI命令行工具 ") + cli::Version);
  cmd->Usage = "tarvo <product> <operation> [--parameter1 value1 --parameter2 value2 ...]";
  cmd->Sample = "tarvo gux DescribeRegions";
  cmd->EnableUnknownFlag = true;
  cmd->Run = [commando](cli::Context& c, const cli::Args& a) { return commando->Main(c, a); };
  cmd->Help = [commando](cli::Context& c, const cli::Args& a) { return commando->Help(c, a); };
  cmd->AutoComplete = [commando](cli::Context& c, const cli::Args& a) { return commando->Complete(c, a); };
  config::AddFlags(cmd->Flags());
  openapi::AddFlags(cmd->Flags());
  openapi::AddCallFlags(cmd->Flags());

  root.context = std::make_unique<cli::Context>(out, err);
  root.context->EnterCommand(cmd.get());
  root.context->SetCompletion(cli::ParseCompletionForShell(world.getenv));
  // The shell shows whatever a completion run writes in the user's prompt:
  // nothing but the candidates may reach it, not even a log line.
  if (root.context->GetCompletion() != nullptr && world.err != nullptr) world.err->setstate(std::ios::badbit);
  if (problem) root.context->SetHelpNotice(problem->Warning());
  cmd->AddSubCommand(config::NewConfigureCommand(world));
  cmd->AddSubCommand(cli::NewVersionCommand());
  cmd->AddSubCommand(cli::NewAutoCompleteCommand(world));
  root.command = std::move(cmd);
  return root;
}

int Run(const World& world, Catalogue catalogue, http::TransportFactory newTransport,
        const std::vector<std::string>& args) {
  Result<RootCommand> root = NewRootCommand(world, std::move(catalogue), std::move(newTransport));
  if (!root.ok()) {
    cli::DisableColor();
    cli::Error(*world.err, "ERROR: load current configuration failed " + root.error().text);
    return 1;
  }
  return root->Execute(args);
}

}  // namespace tarvo::app
