/*
 * Walks kProfileFields and the per-mode rule table to copy override flags into a profile, find a
 * member's row, collect secret values, and check or trim a profile against its authentication
 * mode. RuleOf maps a mode name, with "" meaning AK, to its rule. CheckMode reports an unknown
 * mode as an error, while KeepModeFields leaves such a profile untouched.
 */
#include "config/Profile.h"

#include <algorithm>
#include <iterator>

#include "base/Fatal.h"
#include "cli/Flag.h"
#include "cli/FlagSet.h"

namespace tarvo::config {

void Profile::OverwriteWithFlags(cli::FlagSet& fs) {
  for (const ProfileField& field : kProfileFields) {
    // Rows without a flag are skipped. The current value is passed as the default, so a member
    // changes only according to what GetStringOrDefault gives for that flag.
    if (!field.flag.empty())
      this->*field.member = cli::GetStringOrDefault(fs.Get(std::string(field.flag)), this->*field.member);
  }
}

const ProfileField& FieldOf(std::string Profile::*member) {
  for (const ProfileField& field : kProfileFields) {
    if (field.member == member) return field;
  }
  // Stops the process rather than returning, because callers use the row to build user-facing
  // text.
  FatalStop("a profile member without a row in kProfileFields");
}

std::vector<std::string> SecretValues(const Profile& profile) {
  std::vector<std::string> values;
  for (const ProfileField& field : kProfileFields) {
    // Empty secret values are collected too, one entry per secret row.
    if (field.secret) values.push_back(profile.*field.member);
  }
  return values;
}

const std::vector<ModeRule>& ModeRules() {
  using P = Profile;
  // Built once on first use. In each rule, asks lists the fields in the order configure prompts
  // for them, and requires_ lists what CheckMode demands, checked in its own order.
  static const std::vector<ModeRule> rules = {
      {"AK", {&P::AccessKeyId, &P::AccessKeySecret}, {}},
      {"StsToken",
       {&P::AccessKeyId, &P::AccessKeySecret, &P::StsToken},
       {&P::AccessKeyId, &P::AccessKeySecret, &P::StsToken}},
      {"TolmRoleArn",
       {&P::AccessKeyId, &P::AccessKeySecret, &P::TolmRoleArn, &P::RoleSessionName, &P::DurationSeconds},
       {&P::AccessKeyId, &P::AccessKeySecret, &P::TolmRoleArn}},
      {"ChainableTolmRoleArn",
       {&P::SourceProfile, &P::TolmRoleArn, &P::RoleSessionName, &P::DurationSeconds},
       {&P::SourceProfile, &P::TolmRoleArn}},
      {"GuxTolmRole", {&P::GuxTolmRole}, {}},
      {"Process", {&P::ProcessCommand}, {&P::ProcessCommand}},
  };
  return rules;
}

const ModeRule* RuleOf(std::string_view mode) {
  // A profile file without a mode key is treated as AK.
  if (mode.empty()) mode = "AK";
  for (const ModeRule& rule : ModeRules()) {
    if (rule.mode == mode) return &rule;
  }
  return nullptr;
}

std::string CheckMode(const Profile& profile) {
  const ModeRule* rule = RuleOf(profile.Mode);
  if (rule == nullptr) {
    std::string names;
    for (size_t i = 0; i < std::size(kModes); ++i) {
      // This puts ", " between names and " or " before the last one: "AK, StsToken, TolmRoleArn,
      // ChainableTolmRoleArn, GuxTolmRole or Process".
      if (i > 0) names += i + 1 < std::size(kModes) ? ", " : " or ";
      names += kModes[i];
    }
    return "unsupported mode \"" + profile.Mode + "\": use " + names;
  }
  // Only the first missing required field is reported, named by its flag through FieldOf.
  for (auto member : rule->requires_) {
    if ((profile.*member).empty()) {
      return "mode " + std::string(rule->mode) + " needs --" + std::string(FieldOf(member).flag);
    }
  }
  const std::string& duration = profile.DurationSeconds;
  if (!duration.empty()) {
    // The at-most-five-digits rule keeps std::stol from overflowing or throwing. A non-digit
    // string or a longer one becomes 0 and so fails the range check. For example, "1e3" gives 0
    // and "43201" gives 43201, and both are rejected.
    bool digits = duration.size() <= 5;
    for (char c : duration) digits = digits && c >= '0' && c <= '9';
    const long value = digits ? std::stol(duration) : 0;
    if (value < 900 || value > 43200) {
      return "invalid value \"" + duration + "\" for --duration-seconds: want a whole number from 900 to 43200";
    }
  }
  return "";
}

void KeepModeFields(Profile& profile) {
  const ModeRule* rule = RuleOf(profile.Mode);
  if (rule == nullptr) return;
  for (const ProfileField& field : kProfileFields) {
    // Only the mode fields (configureOnly rows) are candidates. Mode itself is kept, and the
    // shared key fields are never touched.
    if (!field.configureOnly || field.member == &Profile::Mode) continue;
    // A field absent from the mode's asks list is cleared. AK asks for nothing, so every mode
    // field is emptied.
    if (std::find(rule->asks.begin(), rule->asks.end(), field.member) == rule->asks.end()) {
      (profile.*field.member).clear();
    }
  }
}

}  // namespace tarvo::config
