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
  return !p.Name.empty() || !p.RegionId.empty() || !p.AccessKeyId.empty() || !p.AccessKeySecret.empty() ||
         !p.Language.empty() || !p.Protocol.empty() || !p.OutputFormat.empty() || !p.Mode.empty();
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
    if (!found) {
      cli::Error(errw, "profile " + EchoText(name) + " not found!");
      cli::Print(errw, "\n");
      return Error::Reported();
    }
    profile = std::move(stored);
  }

  if (args.empty() && hasAnyField(profile)) {
    Profile shown = profile;
    shown.AccessKeySecret = MosaicString(profile.AccessKeySecret, 3);
    cli::Println(w, encodeProfile(shown, ""));
    cli::Print(w, "\n");
    return Success();
  }

  for (const std::string& key : args) {
    if (key == "mode") {
      cli::Print(w, "mode=" + profile.Mode + "\n");
    } else if (key == "region") {
      cli::Print(w, profile.RegionId);
    } else if (key == "profile") {
      cli::Print(w, "profile=" + profile.Name + "\n");
    } else if (key == "language") {
      cli::Print(w, "language=" + profile.Language + "\n");
    } else if (key == "access-key-id") {
      cli::Print(w, "access-key-id=" + MosaicString(profile.AccessKeyId, 3) + "\n");
    } else if (key == "access-key-secret") {
      cli::Print(w, "access-key-secret=" + MosaicString(profile.AccessKeySecret, 3) + "\n");
    }
  }
  cli::Print(w, "\n");
  return Success();
}

}  // namespace tarvo::config
