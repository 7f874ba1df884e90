/*
 * Builds the command-line flags that choose a profile and a config file and override single
 * profile fields, plus hidden flags for mode fields that the configure commands add. Each flag is
 * described by a FlagDefinition and made by newFlag, which fills in the bilingual help and the
 * shared category. The lookup helpers at the end find flags by the same name strings, so renaming
 * a flag means changing both places.
 */
#include "config/Flags.h"

#include <memory>

#include "cli/Context.h"
#include "config/Configuration.h"

namespace tarvo::config {
namespace {

// One profile flag; a persistent flag holds in every subcommand too.
struct FlagDefinition {
  const char* name;
  char32_t shorthand = 0;
  const char* defaultValue = "";
  // Only the profile and language flags use AssignedDefault; every other definition keeps
  // AssignedOnce.
  cli::AssignedMode mode = cli::AssignedOnce;
  // Set only for profile, language and config-path; the hidden mode flags are not persistent, so
  // they hold only on the command they are added to.
  bool persistent = false;
  const char* en;
  const char* zh;
};

cli::FlagPtr newFlag(const FlagDefinition& def) {
  auto f = std::make_shared<cli::Flag>();
  f->Name = def.name;
  f->Shorthand = def.shorthand;
  // i18n::T takes the English and the Chinese help text of the definition.
  f->Short = i18n::T(def.en, def.zh);
  f->DefaultValue = def.defaultValue;
  f->AssignedMode = def.mode;
  f->Persistent = def.persistent;
  // All flags built here share the "config" category.
  f->Category = "config";
  return f;
}

}  // namespace

cli::FlagPtr NewProfileFlag() {
  // The default "default" is the profile name used when nothing selects another; doConfigureSet
  // checks IsAssigned so this default does not override the current profile.
  return newFlag({.name = "profile",
                  .shorthand = 'p',
                  .defaultValue = "default",
                  .mode = cli::AssignedDefault,
                  .persistent = true,
                  .en = "use `--profile <profileName>` to select profile",
                  .zh = "使用 `--profile <profileName>` 指定操作的配置集"});
}

cli::FlagPtr NewRegionFlag() {
  return newFlag({.name = "region",
                  .en = "use `--region <regionId>` to assign region",
                  .zh = "使用 `--region <regionId>` 来指定访问大区"});
}

cli::FlagPtr NewAccessKeyIdFlag() {
  return newFlag(
      {.name = "access-key-id",
       .en = "use `--access-key-id <AccessKeyId>` to assign AccessKeyId, required in AK/StsToken/TolmRoleArn mode",
       .zh = "使用 `--access-key-id <AccessKeyId>` 指定AccessKeyId"});
}

cli::FlagPtr NewAccessKeySecretFlag() {
  return newFlag({.name = "access-key-secret",
                  .en = "use `--access-key-secret <AccessKeySecret>` to assign AccessKeySecret",
                  .zh = "使用 `--access-key-secret <AccessKeySecret>` 指定AccessKeySecret"});
}

cli::FlagPtr NewProtocolFlag() {
  return newFlag(
      {.name = "protocol", .en = "use `--protocol assign protocol", .zh = "使用 `--protocol 指定 protocol"});
}

cli::FlagPtr NewLanguageFlag() {
  // Language has no default value but is persistent like profile, so subcommands accept it too.
  return newFlag({.name = "language",
                  .mode = cli::AssignedDefault,
                  .persistent = true,
                  .en = "use `--language assign language",
                  .zh = "使用 `--language 指定 language"});
}

cli::FlagPtr NewConfigurePathFlag() {
  return newFlag({.name = "config-path",
                  .persistent = true,
                  .en = "use `--config-path` to specify the configuration file path",
                  .zh = "使用 `--config-path` 指定配置文件路径"});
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

void AddConfigureFlags(cli::FlagSet& fs) {
  // Built once on first call; these definitions rely on the struct defaults of no shorthand, an
  // empty default, AssignedOnce and not persistent.
  static const FlagDefinition kDefinitions[] = {
      {.name = "mode",
       .en = "use `--mode {AK|StsToken|TolmRoleArn|ChainableTolmRoleArn|GuxTolmRole|Process}` to choose how "
             "calls get their credentials",
       .zh = "使用 `--mode {AK|StsToken|TolmRoleArn|ChainableTolmRoleArn|GuxTolmRole|Process}` 指定认证方式"},
      {.name = "sts-token",
       .en = "use `--sts-token <SecurityToken>` to assign the security token, required in StsToken mode",
       .zh = "使用 `--sts-token <SecurityToken>` 指定安全令牌，StsToken 模式必填"},
      {.name = "tolm-role-arn",
       .en = "use `--tolm-role-arn <RoleArn>` to assign the role to assume, required in TolmRoleArn and "
             "ChainableTolmRoleArn mode",
       .zh = "使用 `--tolm-role-arn <RoleArn>` 指定要扮演的角色"},
      {.name = "role-session-name",
       .en = "use `--role-session-name <name>` to name the role's session (default tarvo-<unix seconds>)",
       .zh = "使用 `--role-session-name <name>` 指定角色会话名称"},
      {.name = "duration-seconds",
       .en = "use `--duration-seconds <900-43200>` to set how long assumed credentials last (default 3600)",
       .zh = "使用 `--duration-seconds <900-43200>` 指定扮演角色所得凭证的有效秒数（默认 3600）"},
      {.name = "source-profile",
       .en = "use `--source-profile <profileName>` to name the profile whose credentials assume the role, "
             "required in ChainableTolmRoleArn mode",
       .zh = "使用 `--source-profile <profileName>` 指定用来扮演角色的配置集"},
      {.name = "gux-tolm-role",
       .en = "use `--gux-tolm-role <role>` to name the instance's role in GuxTolmRole mode (default: the one listed)",
       .zh = "使用 `--gux-tolm-role <role>` 指定实例角色"},
      {.name = "process-command",
       .en = "use `--process-command <command>` to run a command that prints credentials, required in Process mode",
       .zh = "使用 `--process-command <command>` 指定输出凭证的命令"},
  };
  // Hidden: the screens and completions of `configure` stay as they were.
  for (const FlagDefinition& def : kDefinitions) {
    cli::FlagPtr f = newFlag(def);
    // Each mode flag is hidden, though it is still parsed like any other flag.
    f->Hidden = true;
    fs.Add(f);
  }
}

// fs.Get returns null when the flag was not added to fs, which callers such as doConfigureSet
// check before use.
cli::Flag* ProfileFlag(cli::FlagSet& fs) { return fs.Get("profile"); }
cli::Flag* RegionFlag(cli::FlagSet& fs) { return fs.Get("region"); }
cli::Flag* AccessKeyIdFlag(cli::FlagSet& fs) { return fs.Get("access-key-id"); }
cli::Flag* AccessKeySecretFlag(cli::FlagSet& fs) { return fs.Get("access-key-secret"); }
cli::Flag* ProtocolFlag(cli::FlagSet& fs) { return fs.Get("protocol"); }
cli::Flag* LanguageFlag(cli::FlagSet& fs) { return fs.Get("language"); }
cli::Flag* ConfigurePathFlag(cli::FlagSet& fs) { return fs.Get("config-path"); }

}  // namespace tarvo::config
