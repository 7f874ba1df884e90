/*
 * Checks kProfileFields row by row. For each row it checks the JSON key round trip, that its
 * override flag is registered and overrides only its own member, and that its secret flag matches
 * SecretValues. It also covers FieldOf identity, the split between call flags and configure flags,
 * omission of optional keys, CheckMode's messages, KeepModeFields and the uniqueness of each
 * naming column.
 */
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
  // For example, the region row gives "v-region-region", and the output-format row, with both
  // parts empty, gives "v--".
  return "v-" + std::string(field.getName) + "-" + std::string(field.key);
}

// Each row on its own: what the table promises of it holds for that field
// and leaves every other field alone.
TEST(ProfileFields, EveryRowDoesWhatItSays) {
  // Each row is tested on a fresh Profile and FlagSet, so one row's checks never see another row's
  // values.
  for (const ProfileField& field : kProfileFields) {
    SCOPED_TRACE(std::string(field.key) + "/" + std::string(field.flag));
    const std::string value = marker(field);

    // The file: a row with a key is read from that member and written back.
    if (!field.key.empty()) {
      // This builds a one-profile document holding only this row's key, such as
      // {"profiles":[{"region":"v-region-region"}]}.
      Loaded loaded = NewConfigFromBytes(R"({"profiles":[{")" + std::string(field.key) + R"(":")" + value + R"("}]})");
      ASSERT_FALSE(loaded.fault.has_value());
      ASSERT_EQ(loaded.configuration.Profiles.size(), 1u);
      const Profile& read = loaded.configuration.Profiles[0];
      EXPECT_EQ(read.*field.member, value);
      // The encoder must write the key as "key": "value", with one space after the colon.
      EXPECT_NE(encodeProfile(read, "").find("\"" + std::string(field.key) + "\": \"" + value + "\""),
                std::string::npos);
    }

    // The flag: registered among the profile flags (a mode's field among
    // those of `configure` only), and it wins.
    cli::FlagSet flags;
    // Mode fields are registered only by AddConfigureFlags, so the row's flag is looked up in the
    // set that should hold it.
    if (field.configureOnly) {
      AddConfigureFlags(flags);
    } else {
      AddFlags(flags);
    }
    Profile profile;
    if (!field.flag.empty()) {
      cli::Flag* flag = flags.Get(std::string(field.flag));
      ASSERT_NE(flag, nullptr);
      ASSERT_TRUE(flag->assign(value).ok());
    }
    // Flags that were registered but not assigned, and those absent from this set, must leave
    // their members empty.
    profile.OverwriteWithFlags(flags);
    for (const ProfileField& other : kProfileFields) {
      // A row without a flag must change nothing, so every member is expected to stay "".
      const bool set = !field.flag.empty() && other.member == field.member;
      EXPECT_EQ(profile.*other.member, set ? value : "") << other.key;
    }

    // The masks: a secret field is what the trace hides.
    Profile holding;
    holding.*field.member = value;
    const std::vector<std::string> secrets = SecretValues(holding);
    EXPECT_EQ(std::find(secrets.begin(), secrets.end(), value) != secrets.end(), field.secret);
    // The address check means FieldOf returns this very row. That holds only if no earlier row
    // names the same member.
    EXPECT_EQ(&FieldOf(field.member), &field);
  }
}

// A mode's fields are not flags of every call.
TEST(ProfileFields, ModeFieldsAreConfigureFlagsOnly) {
  cli::FlagSet call;
  AddFlags(call);
  cli::FlagSet configure;
  AddConfigureFlags(configure);
  for (const ProfileField& field : kProfileFields) {
    if (field.flag.empty()) continue;
    SCOPED_TRACE(std::string(field.flag));
    // Each flag must be in exactly one of the two sets.
    EXPECT_EQ(call.Get(std::string(field.flag)) != nullptr, !field.configureOnly);
    EXPECT_EQ(configure.Get(std::string(field.flag)) != nullptr, field.configureOnly);
  }
}

// A profile that does not use a mode's fields is written as it always was;
// one that does carries them.
TEST(ProfileFields, OptionalKeysAreWrittenOnlyWhenSet) {
  // This is the exact tab-indented text of a profile without mode fields. The optional keys must
  // be absent from it, not written empty.
  const std::string plain =
      "{\n\t\"name\": \"a\",\n\t\"region\": \"r\",\n\t\"access_key_id\": \"\",\n\t\"access_key_secret\": "
      "\"\",\n\t\"language\": \"\",\n\t\"protocol\": \"\"\n}";
  struct Case {
    std::string mode;
    std::string token;
    std::string want;
  };
  // Mode "" is unset and "AK" equals implied, so neither is written. The StsToken case drops the
  // final "\n}" (two characters) and appends both mode keys.
  const Case cases[] = {
      {"", "", plain},
      {"AK", "", plain},
      {"StsToken", "t", plain.substr(0, plain.size() - 2) + ",\n\t\"mode\": \"StsToken\",\n\t\"sts_token\": \"t\"\n}"},
  };
  for (const Case& c : cases) {
    Profile p;
    p.Name = "a";
    p.RegionId = "r";
    p.Mode = c.mode;
    p.StsToken = c.token;
    EXPECT_EQ(encodeProfile(p, ""), c.want) << c.mode;
  }
}

TEST(ProfileModes, CheckModeNamesWhatIsWrong) {
  struct Case {
    std::string mode;
    std::string arn;
    std::string duration;
    std::string want;
  };
  const Case cases[] = {
      {"", "", "", ""},
      {"AK", "", "", ""},
      {"RsaKeyPair", "", "",
       "unsupported mode \"RsaKeyPair\": use AK, StsToken, TolmRoleArn, ChainableTolmRoleArn, GuxTolmRole or Process"},
      {"TolmRoleArn", "", "", "mode TolmRoleArn needs --tolm-role-arn"},
      {"TolmRoleArn", "arn", "", ""},
      {"TolmRoleArn", "arn", "899",
       "invalid value \"899\" for --duration-seconds: want a whole number from 900 to 43200"},
      {"TolmRoleArn", "arn", "43201",
       "invalid value \"43201\" for --duration-seconds: want a whole number from 900 to 43200"},
      {"TolmRoleArn", "arn", "43200", ""},
      {"TolmRoleArn", "arn", "1e3",
       "invalid value \"1e3\" for --duration-seconds: want a whole number from 900 to 43200"},
      {"StsToken", "", "", "mode StsToken needs --sts-token"},
      {"Process", "", "", "mode Process needs --process-command"},
      {"GuxTolmRole", "", "", ""},
      {"ChainableTolmRoleArn", "arn", "", "mode ChainableTolmRoleArn needs --source-profile"},
  };
  // The access key pair is always filled, so only the mode, the ARN and the duration decide each
  // outcome.
  for (const Case& c : cases) {
    Profile p;
    p.Mode = c.mode;
    p.AccessKeyId = "id";
    p.AccessKeySecret = "secret";
    p.TolmRoleArn = c.arn;
    p.DurationSeconds = c.duration;
    EXPECT_EQ(CheckMode(p), c.want) << c.mode << " " << c.duration;
  }
}

// AccessKeyId survives because it is not a mode field.
TEST(ProfileModes, KeepModeFieldsEmptiesTheOtherModes) {
  Profile p;
  p.Mode = "AK";
  p.AccessKeyId = "id";
  p.StsToken = "t";
  p.TolmRoleArn = "arn";
  p.ProcessCommand = "cmd";
  KeepModeFields(p);
  EXPECT_EQ(p.AccessKeyId, "id");
  EXPECT_EQ(p.StsToken + p.TolmRoleArn + p.ProcessCommand, "");
  p.Mode = "TolmRoleArn";
  // The first call cleared TolmRoleArn, so it is set again. GuxTolmRole is not among TolmRoleArn's
  // asks and must be emptied.
  p.TolmRoleArn = "arn";
  p.GuxTolmRole = "vm";
  KeepModeFields(p);
  EXPECT_EQ(p.TolmRoleArn, "arn");
  EXPECT_EQ(p.GuxTolmRole, "");
}

TEST(ProfileFields, KeysFlagsVariablesAndNamesAreDistinct) {
  const auto distinct = [](std::string_view ProfileField::*column) {
    for (const ProfileField& a : kProfileFields) {
      for (const ProfileField& b : kProfileFields) {
        // An empty value in a column may repeat, since several rows have no flag, variable or get
        // name. Every non-empty value must be unique within its column.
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
