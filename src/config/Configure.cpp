#include "config/Configure.h"

#include <streambuf>

#include "cli/Context.h"
#include "cli/Errors.h"
#include "cli/Output.h"
#include "config/Configuration.h"
#include "config/Flags.h"

namespace tarvo::config {

cli::CommandPtr NewConfigureCommand(const World& world) {
  auto cmd = std::make_shared<cli::Command>();
  cmd->Name = "configure";
  cmd->Short = i18n::T("configure credential and settings", "配置身份认证和其他信息");
  cmd->Usage =
      "configure --mode {AK|StsToken|TolmRoleArn|GuxTolmRole|RsaKeyPair|TolmRoleArnWithRoleName|ChainableTolmRoleArn} "
      "--profile <profileName>";
  cmd->Run = [&world](cli::Context& ctx, const cli::Args& args) -> Status {
    if (!args.empty()) return cli::NewInvalidCommandError(args[0], ctx);
    std::string name;
    if (cli::Flag* f = ProfileFlag(ctx.Flags()); f != nullptr) name = f->GetValue().first;
    return doConfigure(world, ctx, name);
  };
  cmd->AddSubCommand(NewConfigureGetCommand(world));
  cmd->AddSubCommand(NewConfigureSetCommand(world));
  cmd->AddSubCommand(NewConfigureListCommand(world));
  cmd->AddSubCommand(NewConfigureDeleteCommand(world));
  return cmd;
}

namespace {

// Shows the prompt before waiting: a person at a terminal must see it.
std::string ask(std::ostream& w, std::istream& in, const std::string& prompt, const std::string& defaultValue) {
  cli::Print(w, prompt);
  w.flush();
  return ReadInput(in, defaultValue);
}

}  // namespace

Status doConfigure(const World& world, cli::Context& ctx, const std::string& profileName) {
  std::istream& in = *world.in;
  Result<Configuration> loaded = WithoutFault(loadConfiguration(world));
  if (!loaded.ok()) return Error::Plain(NamingFile(loaded.error().text, defaultConfigFile(world)));
  Configuration cfg = std::move(loaded.value());

  std::string name = profileName;
  if (name.empty()) name = cfg.CurrentProfile;
  if (name.empty()) name = "default";
  auto [profile, found] = cfg.GetProfile(name);
  if (!found) profile = cfg.NewProfile(name);

  std::ostream& w = ctx.Writer();
  cli::Print(w, "Configuring profile '" + name + "' ...\n");
  profile.AccessKeyId =
      ask(w, in, "Access Key Id [" + MosaicString(profile.AccessKeyId, 3) + "]: ", profile.AccessKeyId);
  profile.AccessKeySecret =
      ask(w, in, "Access Key Secret [" + MosaicString(profile.AccessKeySecret, 3) + "]: ", profile.AccessKeySecret);
  profile.RegionId = ask(w, in, "Default Region [default_region|others] " + profile.RegionId + " ", profile.RegionId);
  if (profile.RegionId.empty()) profile.RegionId = "default_region";
  profile.Protocol = ask(w, in, "Default Protocol [https|http] " + profile.Protocol + " ", profile.Protocol);
  if (profile.Protocol.empty()) profile.Protocol = "https";
  profile.Language = ask(w, in, "Default Language [zh|en] " + profile.Language + " ", profile.Language);
  if (profile.Language.empty()) profile.Language = "zh";
  profile.OutputFormat = "json";

  cli::Print(w, "Saving profile[" + name + "] ...\n");
  // The answers may take minutes; the lock is held only from here, over the
  // file as it is now, so runs in between keep their changes.
  Result<ConfigurationLock> lock = LockConfiguration(world);
  if (!lock.ok()) return lock.error();
  loaded = WithoutFault(loadConfiguration(world));
  if (!loaded.ok()) return Error::Plain(NamingFile(loaded.error().text, defaultConfigFile(world)));
  cfg = std::move(loaded.value());
  cfg.PutProfile(profile);
  cfg.CurrentProfile = profile.Name;
  Status saved = hookSaveConfiguration(SaveConfiguration)(world, cfg);
  if (!saved.ok()) return saved;
  cli::Print(w, "Congratulations, the configuration was successful\n");
  return Success();
}

std::string ReadInput(std::istream& in, const std::string& defaultValue) {
  std::streambuf* buf = in.rdbuf();
  if (buf == nullptr || !in.good()) return defaultValue;
  std::string line;
  size_t length = 0;  // bytes of the line, line feed included
  bool sawAny = false;
  bool ended = false;
  for (;;) {
    const auto c = buf->sbumpc();
    if (std::char_traits<char>::eq_int_type(c, std::char_traits<char>::eof())) break;
    sawAny = true;
    ++length;
    if (c == '\n') {
      ended = true;
      break;
    }
    // Bytes past the limit are read and dropped: the line is refused anyway.
    if (length <= kMaxInputLine) line.push_back(std::char_traits<char>::to_char_type(c));
  }
  if (!ended) in.setstate(std::ios::eofbit);
  if (!sawAny) return defaultValue;
  // The line end must fit in the limit too; a last line without one is
  // held to the same length.
  const size_t content = ended ? length - 1 : length;
  if (content >= kMaxInputLine) return defaultValue;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line.empty() ? defaultValue : line;
}

std::string GetLastChars(const std::string& s, size_t lastChars) {
  if (s.size() <= lastChars) return std::string(s.size(), '*');
  return s.substr(s.size() - lastChars);
}

}  // namespace tarvo::config
