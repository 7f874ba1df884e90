#include "config/Flags.h"

#include <memory>

#include "cli/Context.h"
#include "config/Configuration.h"

namespace tarvo::config {
namespace {

cli::FlagPtr newFlag(const char* name, char32_t shorthand, const char* defaultValue, cli::AssignedMode mode,
                     bool persistent, const char* en, const char* zh) {
  auto f = std::make_shared<cli::Flag>();
  f->Name = name;
  f->Shorthand = shorthand;
  f->Short = i18n::T(en, zh);
  f->DefaultValue = defaultValue;
  f->AssignedMode = mode;
  f->Persistent = persistent;
  f->Category = "config";
  return f;
}

}  // namespace

cli::FlagPtr NewProfileFlag() {
  return newFlag("profile", 'p', "default", cli::AssignedDefault, true,
                 "use `--profile <profileName>` to select profile",
                 "使用 `--profile <profileName>` 指定操作的配置集");
}

cli::FlagPtr NewRegionFlag() {
  return newFlag("region", 0, "", cli::AssignedOnce, false, "use `--region <regionId>` to assign region",
                 "使用 `--region <regionId>` 来指定访问大区");
}

cli::FlagPtr NewAccessKeyIdFlag() {
  return newFlag("access-key-id", 0, "", cli::AssignedOnce, false,
                 "use `--access-key-id <AccessKeyId>` to assign AccessKeyId, required in AK/StsToken/TolmRoleArn mode",
                 "使用 `--access-key-id <AccessKeyId>` 指定AccessKeyId");
}

cli::FlagPtr NewAccessKeySecretFlag() {
  return newFlag("access-key-secret", 0, "", cli::AssignedOnce, false,
                 "use `--access-key-secret <AccessKeySecret>` to assign AccessKeySecret",
                 "使用 `--access-key-secret <AccessKeySecret>` 指定AccessKeySecret");
}

cli::FlagPtr NewProtocolFlag() {
  return newFlag("protocol", 0, "", cli::AssignedOnce, false, "use `--protocol assign protocol",
                 "使用 `--protocol 指定 protocol");
}

cli::FlagPtr NewLanguageFlag() {
  return newFlag("language", 0, "", cli::AssignedDefault, true, "use `--language assign language",
                 "使用 `--language 指定 language");
}

cli::FlagPtr NewConfigurePathFlag() {
  return newFlag("config-path", 0, "", cli::AssignedOnce, true,
                 "use `--config-path` to specify the configuration file path",
                 "使用 `--config-path` 指定配置文件路径");
}

void AddFlags(cli::FlagSet& fs) {
  fs.Add(NewProfileFlag());
  fs.Add(NewRegionFlag());
  fs.Add(NewAccessKeyIdFlag());
  fs.Add(NewAccessKeySecretFlag());
  fs.Add(NewProtocolFlag());
  fs.Add(NewLanguageFlag());
  fs.Add(NewConfigurePathFlag());
}

cli::Flag* ProfileFlag(cli::FlagSet& fs) { return fs.Get("profile"); }
cli::Flag* RegionFlag(cli::FlagSet& fs) { return fs.Get("region"); }
cli::Flag* AccessKeyIdFlag(cli::FlagSet& fs) { return fs.Get("access-key-id"); }
cli::Flag* AccessKeySecretFlag(cli::FlagSet& fs) { return fs.Get("access-key-secret"); }
cli::Flag* ProtocolFlag(cli::FlagSet& fs) { return fs.Get("protocol"); }
cli::Flag* LanguageFlag(cli::FlagSet& fs) { return fs.Get("language"); }
cli::Flag* ConfigurePathFlag(cli::FlagSet& fs) { return fs.Get("config-path"); }

void Profile::OverwriteWithFlags(cli::Context& ctx) {
  cli::FlagSet& fs = ctx.Flags();
  AccessKeyId = cli::GetStringOrDefault(AccessKeyIdFlag(fs), AccessKeyId);
  AccessKeySecret = cli::GetStringOrDefault(AccessKeySecretFlag(fs), AccessKeySecret);
  RegionId = cli::GetStringOrDefault(RegionFlag(fs), RegionId);
  Language = cli::GetStringOrDefault(LanguageFlag(fs), Language);
  Protocol = cli::GetStringOrDefault(ProtocolFlag(fs), Protocol);
}

}  // namespace tarvo::config
