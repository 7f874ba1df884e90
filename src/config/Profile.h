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

// Only "AK" and "" are ever assigned.
using AuthenticateMode = std::string;

struct Profile {
  std::string Name;
  std::string RegionId;
  std::string AccessKeyId;
  std::string AccessKeySecret;
  std::string Language;
  std::string Protocol;
  // Neither is stored in the file (both would use the key "_"); nothing
  // reads them yet, but `configure get` shows a mode.
  std::string OutputFormat;
  AuthenticateMode Mode;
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
};

// In the order of the file's members.
inline constexpr ProfileField kProfileFields[] = {
    {"name", &Profile::Name, "", "", false, "profile", GetForm::kLine},
    {"region", &Profile::RegionId, "region", "TARVO_REGION", false, "region", GetForm::kBare},
    {"access_key_id", &Profile::AccessKeyId, "access-key-id", "TARVO_ACCESS_KEY_ID", false, "access-key-id",
     GetForm::kMasked},
    {"access_key_secret", &Profile::AccessKeySecret, "access-key-secret", "TARVO_ACCESS_KEY_SECRET", true,
     "access-key-secret", GetForm::kMasked},
    {"language", &Profile::Language, "language", "", false, "language", GetForm::kLine},
    {"protocol", &Profile::Protocol, "protocol", "", false, "", GetForm::kHidden},
    {"", &Profile::OutputFormat, "", "", false, "", GetForm::kHidden},
    {"", &Profile::Mode, "", "", false, "mode", GetForm::kLine},
};

// The row of member; every member of the table has one.
const ProfileField& FieldOf(std::string Profile::*member);

// The values of the profile's secret fields, for the --debug masks.
std::vector<std::string> SecretValues(const Profile& profile);

}  // namespace tarvo::config
