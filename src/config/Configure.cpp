/*
 * Builds the configure command and runs its interactive flow. doConfigure loads the file, picks or
 * creates the profile, settles its mode, asks for each field the mode's rule lists and then
 * region, protocol and language, checks the result, and saves it under the configuration lock
 * after loading the file again. ReadInput takes the answers byte by byte from the stream buffer
 * under a length limit, and ask prints and flushes each prompt before reading.
 */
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
      "configure --mode "
      "{AK|StsToken|TolmRoleArn|GuxTolmRole|RsaKeyPair|TolmRoleArnWithRoleName|ChainableTolmRoleArn|Process} "
      "--profile <profileName>";
  cmd->Run = [&world](cli::Context& ctx, const cli::Args& args) -> Status {
    // Any positional argument is refused; with no profile flag the name stays empty and
    // doConfigure falls back to the current profile.
    if (!args.empty()) return cli::NewInvalidCommandError(args[0], ctx);
    std::string name;
    if (cli::Flag* f = ProfileFlag(ctx.Flags()); f != nullptr) name = f->GetValue().first;
    return doConfigure(world, ctx, name);
  };
  AddConfigureFlags(cmd->Flags());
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

// The words a field is asked by.
std::string promptOf(std::string Profile::*member) {
  // Fields missing from this table are asked by their getName.
  static const std::pair<std::string Profile::*, const char*> kPrompts[] = {
      {&Profile::AccessKeyId, "Access Key Id"},
      {&Profile::AccessKeySecret, "Access Key Secret"},
      {&Profile::StsToken, "Sts Token"},
      {&Profile::TolmRoleArn, "Tolm Role Arn"},
      {&Profile::RoleSessionName, "Role Session Name"},
      {&Profile::DurationSeconds, "Duration Seconds"},
      {&Profile::SourceProfile, "Source Profile"},
      {&Profile::GuxTolmRole, "Gux Tolm Role"},
      {&Profile::ProcessCommand, "Process Command"},
  };
  for (const auto& [m, text] : kPrompts) {
    if (m == member) return text;
  }
  return std::string(FieldOf(member).getName);
}

}  // namespace

Status doConfigure(const World& world, cli::Context& ctx, const std::string& profileName) {
  std::istream& in = *world.in;
  // This first load is taken without the lock, only to fill in the prompts; a fault in the file
  // stops the command.
  Result<Configuration> loaded = WithoutFault(loadConfiguration(world));
  if (!loaded.ok()) return Error::Plain(NamingFile(loaded.error().text, defaultConfigFile(world)));
  Configuration cfg = std::move(loaded.value());

  std::string name = profileName;
  if (name.empty()) name = cfg.CurrentProfile;
  // Order of choice: --profile, then the file's current name, then "default".
  if (name.empty()) name = "default";
  auto [profile, found] = cfg.GetProfile(name);
  // The profile appended to cfg is dropped when cfg is loaded again under the lock; only the
  // returned copy is used.
  if (!found) profile = cfg.NewProfile(name);

  if (cli::Flag* f = ctx.Flags().Get("mode"); f != nullptr && f->IsAssigned()) profile.Mode = f->GetValue().first;
  // --mode counts only when assigned; a profile with no mode becomes "AK".
  if (profile.Mode.empty()) profile.Mode = "AK";
  const ModeRule* rule = RuleOf(profile.Mode);
  if (rule == nullptr) return Error::Plain(CheckMode(profile));

  std::ostream& w = ctx.Writer();
  cli::Print(w, "Configuring profile '" + name + "' ...\n");
  for (auto member : rule->asks) {
    std::string& value = profile.*member;
    const ProfileField& field = FieldOf(member);
    // Secrets and the key id are shown masked down to their last three characters, but the
    // unmasked value is the default, so an empty answer keeps it.
    const std::string shown = field.secret || member == &Profile::AccessKeyId ? MosaicString(value, 3) : value;
    value = ask(w, in, promptOf(member) + " [" + shown + "]: ", value);
  }
  profile.RegionId = ask(w, in, "Default Region [default_region|others] " + profile.RegionId + " ", profile.RegionId);
  // An empty answer returns the current value; only when that was empty too does the default
  // apply.
  if (profile.RegionId.empty()) profile.RegionId = "default_region";
  profile.Protocol = ask(w, in, "Default Protocol [https|http] " + profile.Protocol + " ", profile.Protocol);
  if (profile.Protocol.empty()) profile.Protocol = "https";
  profile.Language = ask(w, in, "Default Language [zh|en] " + profile.Language + " ", profile.Language);
  if (profile.Language.empty()) profile.Language = "zh";
  profile.OutputFormat = "json";
  if (const std::string fault = CheckMode(profile); !fault.empty()) return Error::Plain(fault);
  KeepModeFields(profile);

  cli::Print(w, "Saving profile[" + name + "] ...\n");
  // The answers may take minutes; the lock is held only from here, over the
  // file as it is now, so runs in between keep their changes.
  Result<ConfigurationLock> lock = LockConfiguration(world);
  if (!lock.ok()) return lock.error();
  // Loading again under the lock keeps changes other runs saved while the prompts waited; only
  // this profile is replaced.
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

// Reads straight from the stream buffer with sbumpc, one byte at a time up to the line feed. With
// kMaxInputLine 65536, a line of 65535 bytes plus its line feed has length 65536 and is taken;
// 65536 bytes of content give defaultValue.
std::string ReadInput(std::istream& in, const std::string& defaultValue) {
  std::streambuf* buf = in.rdbuf();
  // A null buffer or a stream already at its end or in error gives the default without reading.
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
  // Marking eof makes the next call return the default at once.
  if (!ended) in.setstate(std::ios::eofbit);
  if (!sawAny) return defaultValue;
  // The line end must fit in the limit too; a last line without one is
  // held to the same length.
  const size_t content = ended ? length - 1 : length;
  if (content >= kMaxInputLine) return defaultValue;
  // "\r\n" alone leaves an empty line and so the default.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line.empty() ? defaultValue : line;
}

// For "abcd" and 3 this gives "bcd"; for "abc" and 3, "***".
std::string GetLastChars(const std::string& s, size_t lastChars) {
  if (s.size() <= lastChars) return std::string(s.size(), '*');
  return s.substr(s.size() - lastChars);
}

}  // namespace tarvo::config
