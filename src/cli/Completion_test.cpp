/*
 * Tests how a completion line is split at the cursor, how strictly the cursor text is read, the
 * fatal stops for lines that cannot be split, and what Execute prints for a completion request.
 * The completion tree mixes persistent, local and hidden flags with hidden and mixed-case
 * subcommands to show which candidates are offered.
 */
#include "cli/Completion.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "cli/Command.h"
#include "cli/Output.h"

namespace tarvo::cli {
namespace {

// Death-test patterns are regular expressions; the messages hold brackets.
std::string literal(const std::string& s) {
  // Each regex metacharacter gets a backslash so the whole message is matched literally.
  std::string out;
  for (char c : s) {
    if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) out += '\\';
    out += c;
  }
  return out;
}

TEST(ParseCompletion, SplitsTheLineAtTheCursor) {
  struct Case {
    const char* line;
    const char* point;
    const char* current;
    std::vector<std::string> args;
    int64_t usedPoint;
  };
  // Quotes and escapes stay in the words and keep blanks inside one word; runs of blanks count as
  // one separator. A cursor past the end is clamped, so "100" and the largest int64 both give 9.
  // In "tarvo 中文" the first character spans bytes 6 to 8, so cursor 7 cuts it after one byte and
  // cursor 9 ends right after it.
  const Case cases[] = {
      {"tarvo widget Desc", "17", "Desc", {"widget"}, 17},
      {"tarvo widget ", "13", "", {"widget", ""}, 13},
      {"tarvo ", "6", "", {""}, 6},
      {"tarvo 'a b' c", "13", "c", {"'a b'"}, 13},
      {"tarvo \"a b", "10", "\"a b", {}, 10},
      {"tarvo a\\ b", "10", "a\\ b", {}, 10},
      {"tarvo a\\\"b c", "12", "c", {"a\\\"b"}, 12},
      {"tarvo  \t gux   Desc", "19", "Desc", {"gux"}, 19},
      // Only a blank as the line's last byte ends the current word.
      {"tarvo conf\t", "11", "", {"conf"}, 11},
      {"tarvo \t", "7", "", {}, 7},
      // Words stop at the cursor; the blank test still looks at the line's end.
      {"tarvo configure --prof x", "15", "configure", {}, 15},
      {"tarvo conf x ", "10", "", {"conf"}, 10},
      {"tarvo con", "100", "con", {}, 9},
      {"tarvo con", "9223372036854775807", "con", {}, 9},
      {"tarvo con", "+9", "con", {}, 9},
      {"tarvo con", "0009", "con", {}, 9},
      // A cursor inside a multi-byte character leaves a replacement character.
      {"tarvo 中文", "7", "\xEF\xBF\xBD", {}, 7},
      {"tarvo 中文", "9", "中", {}, 9},
      {"tarvo \xff", "7", "\xEF\xBF\xBD", {}, 7},
      // A negative cursor stands at the line's start.
      {"tarvo ", "-5", "", {}, 0},
      {"tarvo ", "-9223372036854775808", "", {}, 0},
      {"tarvo ", "-0", "", {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.line) + " @ " + c.point);
    CompletionPtr got = ParseCompletion(c.line, c.point);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->GetCurrent(), c.current);
    EXPECT_EQ(got->GetArgs(), c.args);
    EXPECT_EQ(got->line, c.line);
    EXPECT_EQ(got->point, c.usedPoint);
  }
}

TEST(ParseCompletion, NormalRunUnlessPointIsAWholeDecimalInteger) {
  // Surrounding blanks, hex, exponents, fractions, doubled signs and values beyond int64 all make
  // a normal run, as does an empty line.
  const char* points[] = {"",   "x",   " 5", "5 ",  "5x",  "0x5", "+",  "-",
                          "+-5", "1e3", "5.0", "\t5", "9223372036854775808",
                          "-9223372036854775809", "99999999999999999999999"};
  for (const char* point : points) {
    SCOPED_TRACE(std::string("'") + point + "'");
    EXPECT_EQ(ParseCompletion("tarvo con", point), nullptr);
  }
  EXPECT_EQ(ParseCompletion("", "0"), nullptr);
}

TEST(ParseCompletion, UnsplittableLineStops) {
  struct Case {
    const char* line;
    const char* point;
    const char* message;
  };
  const Case cases[] = {
      {"tarvo", "5", "unexcepted args [tarvo] for line 'tarvo'"},
      {"tarvo x", "3", "unexcepted args [tar] for line 'tarvo x'"},
      {"tarvo x", "0", "unexcepted args [] for line 'tarvo x'"},
      {"tarvo x", "-1", "unexcepted args [] for line 'tarvo x'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // The stop exits with status 2; the anchored pattern requires the message plus one newline as
    // the whole captured output.
    EXPECT_EXIT(ParseCompletion(c.line, c.point), testing::ExitedWithCode(2), "^" + literal(c.message) + "\n$");
  }
}

TEST(ParseLineForCompletion, PointPastTheLineStops) {
  // "tarvo co" has 8 bytes, so 9 is one past its end.
  EXPECT_EXIT(parseLineForCompletion("tarvo co", 9), testing::ExitedWithCode(2),
              "^" + literal("tarvo co[9] out of range") + "\n$");
}

TEST(ParseCompletionForShell, ReadsBothVariables) {
  // Static so the lambda can reach it without a capture; each assignment below changes what getenv
  // reports.
  static std::map<std::string, std::string> env;
  const Getenv getenv = [](const std::string& name) { return env.count(name) ? env[name] : std::string(); };

  env = {{"COMP_LINE", "tarvo gux Desc"}, {"COMP_POINT", "12"}};
  CompletionPtr got = ParseCompletionForShell(getenv);
  ASSERT_NE(got, nullptr);
  // Cursor 12 falls inside "Desc", so only "De" is the current word.
  EXPECT_EQ(got->GetCurrent(), "De");
  EXPECT_EQ(got->GetArgs(), std::vector<std::string>{"gux"});

  env = {{"COMP_LINE", "tarvo gux Desc"}};
  // A missing variable reads as an empty string, and an empty line or point makes a normal run.
  EXPECT_EQ(ParseCompletionForShell(getenv), nullptr);
  env = {{"COMP_POINT", "3"}};
  EXPECT_EQ(ParseCompletionForShell(getenv), nullptr);
}

// root > configure (flags --profile persistent, --secret hidden), version (hidden), Config.
struct CompletionTree {
  std::ostringstream out, err;
  Context ctx{out, err};
  CommandPtr root = std::make_shared<Command>();
  std::vector<std::string> ran;

  explicit CompletionTree(const std::string& line) {
    DisableColor();
    root->Name = "tarvo";
    root->Run = [this](Context&, const Args&) {
      ran.push_back("root");
      return Success();
    };
    auto profile = std::make_shared<Flag>();
    profile->Name = "profile";
    profile->Shorthand = 'p';
    profile->Persistent = true;
    root->Flags().Add(profile);
    auto region = std::make_shared<Flag>();
    region->Name = "region";
    root->Flags().Add(region);
    ctx.EnterCommand(root.get());
    // Cursor 1000 is clamped to the line's end, so the whole line is the request.
    ctx.SetCompletion(ParseCompletion(line, "1000"));

    auto configure = std::make_shared<Command>();
    configure->Name = "configure";
    configure->Run = [this](Context&, const Args&) {
      ran.push_back("configure");
      return Success();
    };
    auto mode = std::make_shared<Flag>();
    mode->Name = "mode";
    configure->Flags().Add(mode);
    auto secret = std::make_shared<Flag>();
    secret->Name = "secret";
    secret->Hidden = true;
    configure->Flags().Add(secret);
    for (const char* name : {"get", "set"}) {
      auto sub = std::make_shared<Command>();
      sub->Name = name;
      configure->AddSubCommand(sub);
    }
    root->AddSubCommand(configure);
    auto version = std::make_shared<Command>();
    version->Name = "version";
    version->Hidden = true;
    root->AddSubCommand(version);
    auto upper = std::make_shared<Command>();
    upper->Name = "Config";
    root->AddSubCommand(upper);
  }
};

TEST(ExecuteComplete, OffersVisibleSubcommandsOrFlagsByPrefix) {
  struct Case {
    const char* line;
    const char* out;
    const char* err;
    int status;
  };
  // Matching is a case-sensitive prefix test; hidden version and hidden --secret are never
  // offered; under configure the root's non-persistent --region drops out while --help is offered
  // everywhere; after a flag or a "help" word configure's subcommands are still offered.
  const Case cases[] = {
      {"tarvo ", "configure\nConfig\n", "", 0},
      {"tarvo c", "configure\n", "", 0},
      {"tarvo C", "Config\n", "", 0},
      {"tarvo v", "", "", 0},
      {"tarvo version ", "", "", 0},
      {"tarvo -", "--profile\n--region\n--help\n", "", 0},
      {"tarvo --r", "--region\n", "", 0},
      {"tarvo --R", "", "", 0},
      // The subcommand's own flags first, then the inherited persistent ones.
      {"tarvo configure -", "--mode\n--profile\n--help\n", "", 0},
      {"tarvo configure --p", "--profile\n", "", 0},
      {"tarvo configure ", "get\nset\n", "", 0},
      {"tarvo --profile x configure s", "set\n", "", 0},
      {"tarvo configure help g", "get\n", "", 0},
      {"tarvo configure --help ", "get\nset\n", "", 0},
      // A line that fails to parse reports its error and offers nothing.
      {"tarvo configure --bogus ", "", "ERROR: invalid flag bogus\n", 1},
      {"tarvo -pq x ", "", "ERROR: not support flag form -pq\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    CompletionTree t(c.line);
    // The passed arguments do not matter: the candidates come from the completion on the context,
    // and no Run is called.
    EXPECT_EQ(t.root->Execute(t.ctx, {"ignored", "args"}), c.status);
    EXPECT_EQ(t.out.str(), c.out);
    EXPECT_EQ(t.err.str(), c.err);
    EXPECT_TRUE(t.ran.empty());
  }
}

TEST(ExecuteComplete, AutoCompleteReplacesTheGenericCandidates) {
  CompletionTree t("tarvo gux De");
  Args seen;
  // An AutoComplete replaces the generic candidates and receives the completion's Args, the words
  // between the command name and the current word.
  t.root->AutoComplete = [&seen](Context&, const Args& args) {
    seen = args;
    return std::vector<std::string>{"DescribeA", "DescribeB"};
  };
  EXPECT_EQ(t.root->Execute(t.ctx, {}), 0);
  EXPECT_EQ(t.out.str(), "DescribeA\nDescribeB\n");
  EXPECT_EQ(seen, Args{"gux"});
  EXPECT_TRUE(t.ran.empty());
}

}  // namespace
}  // namespace tarvo::cli
