/*
 * Runs configure get: loads the configuration, takes the profile GetCurrentProfile chooses or,
 * with --profile, the stored profile of that name, and prints it whole as JSON with its secrets
 * masked, or prints just the fields the arguments name.
 */
#include "base/Strings.h"
#include "cli/Context.h"
#include "cli/Output.h"
#include "config/Configuration.h"
#include "config/Configure.h"
#include "config/Flags.h"

namespace tarvo::config {

cli::CommandPtr NewConfigureGetCommand(const World& world) {
  auto cmd = std::make_shared<cli::Command>();
  cmd->Name = "get";
  cmd->Short = i18n::T("print configuration values", "打印配置信息");
  cmd->Usage = "get [profile] [language] ...";
  cmd->Run = [&world](cli::Context& ctx, const cli::Args& args) { return doConfigureGet(world, ctx, args); };
  return cmd;
}

namespace {

bool hasAnyField(const Profile& p) {
  for (const ProfileField& field : kProfileFields) {
    if (!(p.*field.member).empty()) return true;
  }
  return false;
}

}  // namespace

Status doConfigureGet(const World& world, cli::Context& ctx, const cli::Args& args) {
  std::ostream& w = ctx.Writer();
  std::ostream& errw = ctx.Stderr();
  Result<Configuration> loaded = WithoutFault(loadConfiguration(world));
  if (!loaded.ok()) {
    cli::Error(errw, "load configuration failed " + loaded.error().text);
    cli::Print(errw, "\n");
    return Error::Reported();
  }
  const Configuration cfg = std::move(loaded.value());

  Profile profile = cfg.GetCurrentProfile(world, ctx);
  if (cli::Flag* f = ProfileFlag(ctx.Flags()); f != nullptr && f->IsAssigned()) {
    const std::string name = f->GetValue().first;
    auto [stored, found] = cfg.GetProfile(name);
    // Unlike GetCurrentProfile, a name given here must exist.
    if (!found) {
      cli::Error(errw, "profile " + EchoText(name) + " not found!");
      cli::Print(errw, "\n");
      return Error::Reported();
    }
    // The stored profile replaces the one GetCurrentProfile built, so override flags do not apply
    // to it.
    profile = std::move(stored);
  }

  // With no arguments and every field empty, only the final line break is printed.
  if (args.empty() && hasAnyField(profile)) {
    Profile shown = profile;
    for (const ProfileField& field : kProfileFields) {
      // Only secret fields are masked, down to their last three characters.
      if (field.secret) shown.*field.member = MosaicString(profile.*field.member, 3);
    }
    cli::Println(w, encodeProfile(shown, ""));
    cli::Print(w, "\n");
    return Success();
  }

  for (const std::string& key : args) {
    for (const ProfileField& field : kProfileFields) {
      // Keys match getName exactly; an unknown key prints nothing.
      if (field.getForm == GetForm::kHidden || key != field.getName) continue;
      const std::string& value = profile.*field.member;
      switch (field.getForm) {
        case GetForm::kLine: cli::Print(w, key + "=" + value + "\n"); break;
        case GetForm::kMasked: cli::Print(w, key + "=" + MosaicString(value, 3) + "\n"); break;
        // A bare field prints its value without the key or a line end.
        case GetForm::kBare: cli::Print(w, value); break;
        case GetForm::kHidden: break;
      }
      break;
    }
  }
  // Ends the output with one line break after the listed fields.
  cli::Print(w, "\n");
  return Success();
}

}  // namespace tarvo::config
