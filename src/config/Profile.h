#pragma once

// One named set of settings and the table of its fields: the file's
// decoding and encoding, `configure get`, the per-call override flags, the
// environment overrides and the --debug masks all walk kProfileFields, so a
// new field is one row plus whatever it does.

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarvo::cli {
class FlagSet;
}

namespace tarvo::config {

struct Configuration;

// How a profile's calls get their credentials: one of kModes, or "" (a
// file without the key `mode`), which means "AK".
using AuthenticateMode = std::string;

// The modes a profile may be configured with, in the order errors list them.
inline constexpr std::string_view kModes[] = {"AK",          "StsToken", "TolmRoleArn", "ChainableTolmRoleArn",
                                              "GuxTolmRole", "Process"};

struct Profile {
  std::string Name;
  std::string RegionId;
  std::string AccessKeyId;
  std::string AccessKeySecret;
  std::string Language;
  std::string Protocol;
  // Not stored in the file (it would use the key "_"); nothing reads it yet.
  std::string OutputFormat;
  AuthenticateMode Mode;
  // The fields of the modes other than AK; each is written only when set.
  std::string StsToken;
  std::string TolmRoleArn;
  std::string RoleSessionName;
  std::string DurationSeconds;
  std::string SourceProfile;
  std::string GuxTolmRole;
  std::string ProcessCommand;
  // The configuration the profile was loaded from; set by LoadProfile only.
  std::shared_ptr<const Configuration> parent;

  // Copies the override flags given in fs (those of kProfileFields) into
  // the profile; a given flag wins even when its value is empty.
  void OverwriteWithFlags(cli::FlagSet& fs);
};

// How `configure get <name>` prints a field.
enum class GetForm {
  kHidden,  // not shown
  kLine,    // "<name>=<value>\n"
  kMasked,  // "<name>=<value masked as configure shows it>\n"
  kBare,    // the value alone, without a line end
};

struct ProfileField {
  std::string_view key;  // member of a profile object in config.json; "" when not stored
  std::string Profile::*member;
  std::string_view flag;      // per-call override flag; "" for none
  std::string_view variable;  // environment variable that fills it for a call; "" for none
  bool secret;                // masked whole by `configure get` and in --debug traces
  std::string_view getName;   // the name `configure get` knows it by
  GetForm getForm;
  // Whether the flag belongs to `configure` and `configure set` only, not
  // to every call (a mode's fields).
  bool configureOnly = false;
  // Whether the key is written only when the value is set and is not
  // `implied`, so that a profile without it keeps the bytes older writers
  // gave it.
  bool optional = false;
  std::string_view implied;
};

// In the order of the file's members.
inline constexpr ProfileField kProfileFields[] = {
    {"name", &Profile::Name, "", "", false, "profile", GetForm::kLine, false, false, ""},
    {"region", &Profile::RegionId, "region", "TARVO_REGION", false, "region", GetForm::kBare, false, false, ""},
    {"access_key_id", &Profile::AccessKeyId, "access-key-id", "TARVO_ACCESS_KEY_ID", false, "access-key-id",
     GetForm::kMasked, false, false, ""},
    {"access_key_secret", &Profile::AccessKeySecret, "access-key-secret", "TARVO_ACCESS_KEY_SECRET", true,
     "access-key-secret", GetForm::kMasked, false, false, ""},
    {"language", &Profile::Language, "language", "", false, "language", GetForm::kLine, false, false, ""},
    {"protocol", &Profile::Protocol, "protocol", "", false, "", GetForm::kHidden, false, false, ""},
    {"", &Profile::OutputFormat, "", "", false, "", GetForm::kHidden, false, false, ""},
    {"mode", &Profile::Mode, "mode", "", false, "mode", GetForm::kLine, true, true, "AK"},
    {"sts_token", &Profile::StsToken, "sts-token", "TARVO_SECURITY_TOKEN", true, "sts-token", GetForm::kMasked, true,
     true, ""},
    {"tolm_role_arn", &Profile::TolmRoleArn, "tolm-role-arn", "", false, "tolm-role-arn", GetForm::kLine, true, true,
     ""},
    {"role_session_name", &Profile::RoleSessionName, "role-session-name", "", false, "role-session-name",
     GetForm::kLine, true, true, ""},
    {"duration_seconds", &Profile::DurationSeconds, "duration-seconds", "", false, "duration-seconds", GetForm::kLine,
     true, true, ""},
    {"source_profile", &Profile::SourceProfile, "source-profile", "", false, "source-profile", GetForm::kLine, true,
     true, ""},
    {"gux_tolm_role", &Profile::GuxTolmRole, "gux-tolm-role", "", false, "gux-tolm-role", GetForm::kLine, true, true,
     ""},
    {"process_command", &Profile::ProcessCommand, "process-command", "", false, "process-command", GetForm::kLine, true,
     true, ""},
};

// The row of member; every member of the table has one.
const ProfileField& FieldOf(std::string Profile::*member);

// The values of the profile's secret fields, for the --debug masks.
std::vector<std::string> SecretValues(const Profile& profile);

// What a mode reads of a profile: the fields `configure` asks for, in
// order, and those it cannot do without.
struct ModeRule {
  std::string_view mode;
  std::vector<std::string Profile::*> asks;
  std::vector<std::string Profile::*> requires_;
};
const std::vector<ModeRule>& ModeRules();

// The rule of a mode ("" is AK), or null for a mode tarvo does not support.
const ModeRule* RuleOf(std::string_view mode);

// "" when the mode is supported and the profile holds every field it needs
// (an AK profile may hold none, as always), else the error naming what is
// wrong.
std::string CheckMode(const Profile& profile);

// Empties the fields of the other modes, so that a profile keeps only what
// its mode reads (and an AK profile is written as it always was).
void KeepModeFields(Profile& profile);

}  // namespace tarvo::config
