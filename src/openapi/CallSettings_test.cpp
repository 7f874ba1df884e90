#include "openapi/CallSettings.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "base/Strings.h"
#include "config/Flags.h"
#include "http/Url.h"
#include "testing/World.h"

namespace tarvo::openapi {
namespace {

using std::chrono::milliseconds;

TEST(CallSettingsSeconds, ExactDecimalText) {
  struct Case {
    const char* text;
    long long millis;  // 0: refused
  };
  const Case cases[] = {
      {"86400", 86'400'000},
      {"86400.000", 86'400'000},
      {"086400", 86'400'000},
      {"86400.0000000000001", 0},  // the same double as 86400
      {"86400.001", 0},
      {"86401", 0},
      {"100000", 0},
      {"1.1", 1100},
      {"2.0010000000000001", 2002},  // rounded up, never down
      {"0.0001", 1},
      {"0.0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
       "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000001",
       1},  // below the smallest double, still above 0
      {"0.000", 0},
      {"00", 0},
      {"1e3", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto parsed = ParseSeconds(c.text, "--read-timeout");
    if (c.millis == 0) {
      ASSERT_FALSE(parsed.ok());
      EXPECT_EQ(parsed.error().text, "invalid value " + http::Quote(EchoText(c.text)) +
                                         " for --read-timeout: want seconds above 0 and at most 86400, such as 2.5");
    } else {
      ASSERT_TRUE(parsed.ok()) << parsed.error().text;
      EXPECT_EQ(parsed.value(), milliseconds(c.millis));
    }
  }
}

TEST(CallSettingsEndpoint, OnlyFormsSentAsWritten) {
  struct Case {
    const char* value;
    bool ok;
  };
  const Case cases[] = {
      {"gux.example", true},    {"gux.example:443", true},
      {"127.0.0.1:8080", true}, {"[::1]:1", true},
      {"a.0x10", true},         {"a.123", true},
      {"0x7f000001", false},    {"0x7f.1", false},
      {"0X7F.0.0.1", false},    {"2130706433", false},
      {"127.1", false},         {"010.0.0.1", false},
      {"127.0.0.1.", false},    {"0x", false},
      {"[::1%eth0]", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(CheckEndpoint(c.value, "--endpoint").ok(), c.ok);
  }
  // A password in a value given by mistake is not shown back.
  Status withPassword = CheckEndpoint("https://ann:s3cret@gux.example", "--endpoint");
  ASSERT_FALSE(withPassword.ok());
  EXPECT_EQ(withPassword.error().text,
            "invalid value \"https://ann:***@gux.example\" for --endpoint: want a host name, an IPv4 address or a "
            "bracketed IPv6 address, with an optional port");
}

TEST(CallSettings, ALongConnectTimeOutAlsoBoundsTheTlsHandshake) {
  struct Case {
    std::map<std::string, std::string> flags;
    std::map<std::string, std::string> variables;
    std::optional<milliseconds> tls;
  };
  const Case cases[] = {
      {{}, {}, std::nullopt},
      {{{"connect-timeout", "5"}}, {}, std::nullopt},
      {{{"connect-timeout", "10"}}, {}, std::nullopt},
      {{{"connect-timeout", "10.001"}}, {}, milliseconds(10'001)},
      {{{"connect-timeout", "30"}}, {}, milliseconds(30'000)},
      {{}, {{"TARVO_CONNECT_TIMEOUT", "45"}}, milliseconds(45'000)},
      {{{"connect-timeout", "3"}}, {{"TARVO_CONNECT_TIMEOUT", "45"}}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.flags) + ::testing::PrintToString(c.variables));
    cli::FlagSet fs;
    AddCallFlags(fs);
    for (const auto& [name, value] : c.flags) {
      cli::Flag* flag = fs.Get(name);
      ASSERT_TRUE(flag->setIsAssigned().ok());
      ASSERT_TRUE(flag->assign(value).ok());
    }
    auto settings = ReadCallSettings(fs, testing::MapEnvironment(c.variables));
    ASSERT_TRUE(settings.ok()) << settings.error().text;
    EXPECT_EQ(settings->tlsHandshakeTimeout, c.tls);
  }
}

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
      if (given.configureOnly) continue;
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
        std::string want = filled ? env.at(std::string(field.variable)) : "";
        // Keys from the environment bring their token and its mode.
        if (field.member == &config::Profile::Mode) want = profileNamed ? "" : "StsToken";
        EXPECT_EQ(profile.*field.member, want) << field.key;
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

// Whose credentials and mode a call uses: the key flags, else the key
// variables with their token, else the profile's; a named profile keeps its
// own against the environment.
TEST(ApplyEnvironmentProfile, CredentialsAndModePrecedence) {
  struct Case {
    std::string name;
    std::map<std::string, std::string> env;
    bool keyFlags;
    bool profileNamed;
    std::string mode;
    std::string token;
    std::string error;
  };
  const std::map<std::string, std::string> keys = {{"TARVO_ACCESS_KEY_ID", "i"}, {"TARVO_ACCESS_KEY_SECRET", "s"}};
  auto with = [](std::map<std::string, std::string> m, std::string k, std::string v) {
    m[k] = v;
    return m;
  };
  const Case cases[] = {
      {"nothing given", {}, false, false, "TolmRoleArn", "p-token", ""},
      {"env keys", keys, false, false, "AK", "", ""},
      {"env keys and token", with(keys, "TARVO_SECURITY_TOKEN", "t"), false, false, "StsToken", "t", ""},
      {"key flags beat the env token", with(keys, "TARVO_SECURITY_TOKEN", "t"), true, false, "AK", "", ""},
      {"named profile ignores the env", with(keys, "TARVO_SECURITY_TOKEN", "t"), false, true, "TolmRoleArn", "p-token",
       ""},
      {"token without keys",
       {{"TARVO_SECURITY_TOKEN", "t"}},
       false,
       false,
       "TolmRoleArn",
       "p-token",
       "TARVO_SECURITY_TOKEN is set but TARVO_ACCESS_KEY_ID and TARVO_ACCESS_KEY_SECRET are not: set them with it or "
       "unset it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    cli::FlagSet flags;
    config::AddFlags(flags);
    if (c.keyFlags) {
      ASSERT_TRUE(flags.Get("access-key-id")->assign("fi").ok());
      ASSERT_TRUE(flags.Get("access-key-secret")->assign("fs").ok());
    }
    if (c.profileNamed) {
      ASSERT_TRUE(flags.Get("profile")->assign("p").ok());
    }
    CallProfile profile;
    profile.Mode = "TolmRoleArn";
    profile.StsToken = "p-token";
    Status st = ApplyEnvironmentProfile(profile, flags, testing::MapEnvironment(c.env));
    EXPECT_EQ(st.ok() ? "" : st.error().text, c.error);
    EXPECT_EQ(profile.Mode, c.mode);
    EXPECT_EQ(profile.StsToken, c.token);
  }
}

}  // namespace
}  // namespace tarvo::openapi
