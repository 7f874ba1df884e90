#include "openapi/CallSettings.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "config/Flags.h"
#include "testing/World.h"

namespace tarvo::openapi {
namespace {

// Every variable of the profile-field table set to a value of its own.
std::map<std::string, std::string> everyVariable() {
  std::map<std::string, std::string> env;
  for (const config::ProfileField& field : config::kProfileFields) {
    if (!field.variable.empty()) env[std::string(field.variable)] = "env-" + std::string(field.variable);
  }
  return env;
}

// The variables fill their fields, except where the field's flag was given
// (the flag then wins) or a profile was named (the profile then wins whole).
TEST(ApplyEnvironmentProfile, EveryVariableOfTheTable) {
  const auto env = everyVariable();
  ASSERT_FALSE(env.empty());
  for (const config::ProfileField& given : config::kProfileFields) {
    for (const bool profileNamed : {false, true}) {
      SCOPED_TRACE(std::string(given.flag) + (profileNamed ? " with --profile" : ""));
      cli::FlagSet flags;
      config::AddFlags(flags);
      if (!given.flag.empty()) {
        ASSERT_TRUE(flags.Get(std::string(given.flag))->assign("flag").ok());
      }
      if (profileNamed) {
        ASSERT_TRUE(flags.Get("profile")->assign("p").ok());
      }
      CallProfile profile;
      ASSERT_TRUE(ApplyEnvironmentProfile(profile, flags, testing::MapEnvironment(env)).ok());
      for (const config::ProfileField& field : config::kProfileFields) {
        const bool filled =
            !field.variable.empty() && !profileNamed && (given.flag.empty() || field.member != given.member);
        EXPECT_EQ(profile.*field.member, filled ? env.at(std::string(field.variable)) : "") << field.key;
      }
    }
  }
}

TEST(ApplyEnvironmentProfile, TheKeyPairComesWhole) {
  const std::string id(config::FieldOf(&config::Profile::AccessKeyId).variable);
  const std::string secret(config::FieldOf(&config::Profile::AccessKeySecret).variable);
  struct Case {
    std::string set;
    std::string message;
  };
  const Case cases[] = {
      {id, "TARVO_ACCESS_KEY_ID is set but TARVO_ACCESS_KEY_SECRET is not: set both or neither"},
      {secret, "TARVO_ACCESS_KEY_SECRET is set but TARVO_ACCESS_KEY_ID is not: set both or neither"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set);
    cli::FlagSet flags;
    config::AddFlags(flags);
    CallProfile profile;
    Status st = ApplyEnvironmentProfile(profile, flags, testing::MapEnvironment({{c.set, "x"}}));
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error().text, c.message);
    EXPECT_FALSE(KeysOutsideProfile(flags, testing::MapEnvironment({{c.set, "x"}})));
  }
  cli::FlagSet flags;
  config::AddFlags(flags);
  EXPECT_TRUE(KeysOutsideProfile(flags, testing::MapEnvironment({{id, "i"}, {secret, "s"}})));
  ASSERT_TRUE(flags.Get("access-key-id")->assign("i").ok());
  EXPECT_TRUE(KeysOutsideProfile(flags, testing::MapEnvironment({{secret, "s"}})));
  ASSERT_TRUE(flags.Get("profile")->assign("p").ok());
  EXPECT_FALSE(KeysOutsideProfile(flags, testing::MapEnvironment({{id, "i"}, {secret, "s"}})));
}

}  // namespace
}  // namespace tarvo::openapi
