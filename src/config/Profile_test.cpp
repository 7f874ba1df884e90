#include "config/Profile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "cli/FlagSet.h"
#include "config/Configuration.h"
#include "config/Flags.h"

namespace tarvo::config {
namespace {

// A value no default and no other field holds.
std::string marker(const ProfileField& field) {
  return "v-" + std::string(field.getName) + "-" + std::string(field.key);
}

// Each row on its own: what the table promises of it holds for that field
// and leaves every other field alone.
TEST(ProfileFields, EveryRowDoesWhatItSays) {
  for (const ProfileField& field : kProfileFields) {
    SCOPED_TRACE(std::string(field.key) + "/" + std::string(field.flag));
    const std::string value = marker(field);

    // The file: a row with a key is read from that member and written back.
    if (!field.key.empty()) {
      Loaded loaded = NewConfigFromBytes(R"({"profiles":[{")" + std::string(field.key) + R"(":")" + value + R"("}]})");
      ASSERT_FALSE(loaded.fault.has_value());
      ASSERT_EQ(loaded.configuration.Profiles.size(), 1u);
      const Profile& read = loaded.configuration.Profiles[0];
      EXPECT_EQ(read.*field.member, value);
      EXPECT_NE(encodeProfile(read, "").find("\"" + std::string(field.key) + "\": \"" + value + "\""),
                std::string::npos);
    }

    // The per-call flag: registered among the profile flags, and it wins.
    cli::FlagSet flags;
    AddFlags(flags);
    Profile profile;
    if (!field.flag.empty()) {
      cli::Flag* flag = flags.Get(std::string(field.flag));
      ASSERT_NE(flag, nullptr);
      ASSERT_TRUE(flag->assign(value).ok());
    }
    profile.OverwriteWithFlags(flags);
    for (const ProfileField& other : kProfileFields) {
      const bool set = !field.flag.empty() && other.member == field.member;
      EXPECT_EQ(profile.*other.member, set ? value : "") << other.key;
    }

    // The masks: a secret field is what the trace hides.
    Profile holding;
    holding.*field.member = value;
    const std::vector<std::string> secrets = SecretValues(holding);
    EXPECT_EQ(std::find(secrets.begin(), secrets.end(), value) != secrets.end(), field.secret);
    EXPECT_EQ(&FieldOf(field.member), &field);
  }
}

TEST(ProfileFields, KeysFlagsVariablesAndNamesAreDistinct) {
  const auto distinct = [](std::string_view ProfileField::*column) {
    for (const ProfileField& a : kProfileFields) {
      for (const ProfileField& b : kProfileFields) {
        if (&a != &b && !(a.*column).empty()) {
          EXPECT_NE(a.*column, b.*column);
        }
      }
    }
  };
  distinct(&ProfileField::key);
  distinct(&ProfileField::flag);
  distinct(&ProfileField::variable);
  distinct(&ProfileField::getName);
}

}  // namespace
}  // namespace tarvo::config
