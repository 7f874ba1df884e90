#include "cli/Parser.h"

#include <gtest/gtest.h>

#include <sstream>

#include "cli/Command.h"
#include "cli/Context.h"

namespace tarvo::cli {
namespace {

FlagPtr makeFlag(const std::string& name, AssignedMode mode, char32_t shorthand = 0) {
  auto f = std::make_shared<Flag>();
  f->Name = name;
  f->AssignedMode = mode;
  f->Shorthand = shorthand;
  f->Short = i18n::T(name, "");
  return f;
}

// A root with the flags of the real program's kinds, entered in a fresh context.
struct Fixture {
  std::ostringstream out, err;
  Context ctx{out, err};
  Command root;
  FlagPtr profile = makeFlag("profile", AssignedDefault, 'p');
  FlagPtr region = makeFlag("region", AssignedOnce);
  FlagPtr dryrun = makeFlag("dryrun", AssignedNone);
  FlagPtr tag = makeFlag("Tag", AssignedRepeatable);
  FlagPtr secret = makeFlag("access-key-secret", AssignedOnce);

  Fixture() {
    root.Name = "tarvo";
    root.EnableUnknownFlag = true;
    for (const auto& f : {profile, region, dryrun, tag, secret}) root.Flags().Add(f);
    ctx.EnterCommand(&root);
  }
};

}  // namespace

TEST(SplitStringWithPrefix, SplitsAtFirstSeparator) {
  EXPECT_EQ(SplitStringWithPrefix("--Name=a=b", "=:"), std::make_tuple(std::string("--Name"), std::string("a=b"), true));
  EXPECT_EQ(SplitStringWithPrefix("--Time=12:00", "=:"), std::make_tuple(std::string("--Time"), std::string("12:00"), true));
  EXPECT_EQ(SplitStringWithPrefix("x:y=z", "=:"), std::make_tuple(std::string("x"), std::string("y=z"), true));
  EXPECT_EQ(SplitStringWithPrefix("plain", "=:"), std::make_tuple(std::string("plain"), std::string(""), false));
}

TEST(ParseCommandArg, Forms) {
  struct Case { const char* arg; const char* flag; const char* value; const char* err; };
  const Case cases[] = {
      {"--Name=a=b", "Name", "a=b", ""},
      {"--Time=12:00", "Time", "12:00", ""},
      {"--Count=-1", "Count", "-1", ""},
      {"--region:x", "region", "x", ""},
      {"-p", "profile", "", ""},
      {"-p=work", "profile", "work", ""},
      {"a=b", "", "a=b", ""},
      {"x:y", "", "x:y", ""},
      {"--", "", "", "not support '--' in command line"},
      {"--=x", "", "", "not support '--' in command line"},
      {"--:x", "", "", "not support '--' in command line"},
      {"-", "", "", "not support flag form -"},
      {"-abc", "", "", "not support flag form -abc"},
      {"-10", "", "", "not support flag form -10"},
      {"-x", "", "", "unknown flag -x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg);
    Fixture fx;
    Parser p(std::span<const std::string>(), &fx.ctx);
    auto r = p.parseCommandArg(c.arg);
    if (*c.err) {
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(r.error().text, c.err);
      continue;
    }
    ASSERT_TRUE(r.ok()) << r.error().text;
    EXPECT_EQ(r->first ? r->first->Name : "", c.flag);
    EXPECT_EQ(r->second, c.value);
  }
}

TEST(Parser, ReadAllAssignsFlagsAndCollectsPlainArguments) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> plain;
    std::string err;
  };
  const Case cases[] = {
      {{"a", "--region", "r1", "b"}, {"a", "b"}, ""},
      {{"--dryrun", "x"}, {"x"}, ""},
      {{"--region", "--profile", "x"}, {}, "--region must be assigned with value"},
      {{"--region"}, {}, ""},
      {{"--region", "a", "--region", "b"}, {}, "--region duplicated"},
      {{"-p", "w", "--profile", "v"}, {}, "--profile duplicated"},
      {{"--profile", "w", "-p", "v"}, {}, "-p duplicated"},
      {{"--dryrun=yes"}, {}, "flag --dryrun can't be assiged"},
      {{"--Foo", "1", "--Foo", "2"}, {}, "flag duplicated --Foo"},
      {{"--Foo", "--Foo-FILE", "f"}, {}, "flag duplicated --Foo"},
      {{"--Foo-FILE", "f", "--Foo", "x"}, {}, "flag duplicated --Foo"},
      {{"", "a", "", "b"}, {"a", "b"}, ""},
      {{"--Tag", "a", "b", "--Tag", "c", "d"}, {}, ""},
      // A word with three dashes is a value given apart, never a flag name.
      {{"--PrivateKey", "-----BEGIN RSA PRIVATE KEY-----\nMIIB=\n-----END RSA PRIVATE KEY-----"},
       {},
       "a word starting with \"---\" is not a flag; join such a value to its flag with \"=\", as in "
       "--PrivateKey=\"$(cat key.pem)\""},
      {{"--region", "---x"},
       {},
       "a word starting with \"---\" is not a flag; join such a value to its flag with \"=\", as in "
       "--region=\"$(cat key.pem)\""},
      {{"a", "---x=1"},
       {},
       "a word starting with \"---\" is not a flag; join such a value to its flag with \"=\", as in "
       "--Name=\"$(cat key.pem)\""},
      {{"--PrivateKey=-----BEGIN KEY-----"}, {}, ""},
      // The value of a secret is never shown, whatever made it fail.
      {{"--access-key-secret", "-abc-secret"},
       {},
       "the value of --access-key-secret starts with \"-\": join it to the flag with \"=\", as in "
       "--access-key-secret=<value>"},
      {{"--DbPassword", "-x"},
       {},
       "the value of --DbPassword starts with \"-\": join it to the flag with \"=\", as in --DbPassword=<value>"},
      {{"--access-key-secret=-abc"}, {}, ""},
      {{"--region", "-abc"}, {}, "not support flag form -abc"},
      // Echoed words are cut.
      {{"-" + std::string(150, 'a')}, {}, "not support flag form -" + std::string(99, 'a') + "\u2026"},
      {{"--" + std::string(120, 'b'), "1", "--" + std::string(120, 'b'), "2"},
       {},
       "flag duplicated --" + std::string(100, 'b') + "\u2026"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    Fixture fx;
    Parser p(c.args, &fx.ctx);
    auto r = p.ReadAll();
    if (!c.err.empty()) {
      ASSERT_FALSE(r.ok());
      EXPECT_EQ(r.error().text, c.err);
    } else {
      ASSERT_TRUE(r.ok()) << r.error().text;
      EXPECT_EQ(r.value(), c.plain);
    }
  }
}

// A restart reads on in the caller's list: no copy of what is left, so a
// long run of restarts stays linear.
TEST(Parser, RemainsViewTheUnreadPartOfTheSameList) {
  Fixture fx;
  const std::vector<std::string> args = {"--region", "r", "help", "x", "y"};
  Parser p(args, &fx.ctx);
  auto first = p.ReadNextArg();
  ASSERT_TRUE(first.ok()) << first.error().text;
  EXPECT_EQ(first->arg, "help");
  const std::span<const std::string> rest = p.GetRemains();
  ASSERT_EQ(rest.size(), 2u);
  EXPECT_EQ(rest.data(), &args[3]);
  Parser again(rest, &fx.ctx);
  auto next = again.ReadAll();
  ASSERT_TRUE(next.ok()) << next.error().text;
  EXPECT_EQ(next.value(), (std::vector<std::string>{"x", "y"}));
  EXPECT_TRUE(again.GetRemains().empty());
}

TEST(Parser, FlagValues) {
  Fixture fx;
  const std::vector<std::string> args = {"--Tag", "a", "b", "--Tag", "c", "--region", "", "r", "--Data-FILE", "d.json", "--Empty"};
  Parser p(args, &fx.ctx);
  ASSERT_TRUE(p.ReadAll().ok());
  EXPECT_EQ(fx.tag->GetValues(), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(fx.tag->GetValue().first, "c");
  // An empty argument after a waiting flag is its (empty) value and the flag keeps waiting.
  EXPECT_EQ(fx.region->GetValue().first, "r");
  FlagSet* unknown = fx.ctx.UnknownFlags();
  ASSERT_NE(unknown, nullptr);
  Flag* data = unknown->Get("Data");
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->Name, "Data-FILE");
  EXPECT_EQ(data->GetValue(), std::make_pair(std::string("d.json"), true));
  EXPECT_EQ(unknown->Get("Empty")->GetValue(), std::make_pair(std::string(""), true));
  // Not given and not required: no value, not even the declared default.
  EXPECT_EQ(fx.profile->GetValue(), std::make_pair(std::string(""), false));
  EXPECT_EQ(GetStringOrDefault(nullptr, "def"), "def");
}

TEST(Flag, FieldsOfRepeatableFlag) {
  Flag f;
  f.Name = "Opt";
  f.AssignedMode = AssignedRepeatable;
  f.Fields = {Field{}, Field{}};
  f.Fields[1].Key = "k";
  EXPECT_TRUE(f.assign("k=v").ok());
  EXPECT_TRUE(f.assign("plain").ok());
  EXPECT_EQ(f.getField("k")->value, "v");
  EXPECT_EQ(f.getField("")->value, "plain");
  auto st = f.assign("x=1");
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().text, "--Opt can't assign with x=");
  f.Fields.erase(f.Fields.begin());
  st = f.assign("novalue");
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().text, "--Opt can't assign with value");
}

TEST(FlagSetDeathTest, ProgrammingErrorsStopWithStatus2) {
  EXPECT_EXIT(
      {
        FlagSet s;
        s.Add(makeFlag("a", AssignedDefault, 'x'));
        s.Add(makeFlag("b", AssignedDefault, 'x'));
      },
      ::testing::ExitedWithCode(2), "^flag duplicated -x\n$");
  EXPECT_EXIT(
      {
        auto f = makeFlag("f", AssignedOnce);
        f->Fields.push_back(Field{});
        FlagSet s;
        s.Add(f);
      },
      ::testing::ExitedWithCode(2), "^flag f with fields must use AssignedRepeatable\n$");
  EXPECT_EXIT(
      {
        auto f = makeFlag("m", static_cast<AssignedMode>(5));
        (void)f->needValue();
      },
      ::testing::ExitedWithCode(2), "^unexpected Flag.AssignedMode 5\n$");
}

}  // namespace tarvo::cli
