#include "config/Profile.h"

#include "base/Fatal.h"
#include "cli/Flag.h"
#include "cli/FlagSet.h"

namespace tarvo::config {

void Profile::OverwriteWithFlags(cli::FlagSet& fs) {
  for (const ProfileField& field : kProfileFields) {
    if (!field.flag.empty())
      this->*field.member = cli::GetStringOrDefault(fs.Get(std::string(field.flag)), this->*field.member);
  }
}

const ProfileField& FieldOf(std::string Profile::*member) {
  for (const ProfileField& field : kProfileFields) {
    if (field.member == member) return field;
  }
  FatalStop("a profile member without a row in kProfileFields");
}

std::vector<std::string> SecretValues(const Profile& profile) {
  std::vector<std::string> values;
  for (const ProfileField& field : kProfileFields) {
    if (field.secret) values.push_back(profile.*field.member);
  }
  return values;
}

}  // namespace tarvo::config
