/*
 * Tests the configure commands and what they rest on: the messages and status each subcommand
 * gives when loading or saving fails, listing a partly decoded file, the per-process configuration
 * lock, profile selection for an API call, home directory precedence, reading answers from input,
 * and masking of secrets. The fixture builds the real root command over a fake world with a
 * temporary home. It saves the load and save hooks in SetUp, lets each test replace them, and
 * restores them in TearDown.
 */
#include "config/Configure.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/RootCommand.h"
#include "base/DirectoryLock.h"
#include "cli/Command.h"
#include "cli/Context.h"
#include "cli/Output.h"
#include "config/Configuration.h"
#include "config/Flags.h"
#include "resource/Reader.h"
#include "tarvo_fixture_catalogue.h"
#include "tarvo_fixture_catalogue_index.h"
#include "testing/World.h"

namespace tarvo::config {
namespace {

// Captured output of one run; code is the exit status, or -1 when the root command could not be
// built.
struct Outcome {
  std::string out;
  std::string err;
  int code = 0;
};

// A fake world with a temporary home, and the hooks put back afterwards.
class ConfigureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = fake_.home.path();
    // Tests assign these hooks directly, so the originals are kept here for TearDown to put back.
    savedLoad_ = hookLoadConfiguration;
    savedSave_ = hookSaveConfiguration;
  }
  void TearDown() override {
    hookLoadConfiguration = savedLoad_;
    hookSaveConfiguration = savedSave_;
  }
  void writeConfig(const std::string& text) {
    // Written in binary to the path GetConfigPath gives; readConfig reads
    // home_/.tarvo/config.json, and the tests comparing before and after rely on both naming the
    // same file.
    std::ofstream(GetConfigPath(fake_.world()) + "/config.json", std::ios::binary) << text;
  }
  std::string readConfig() {
    std::ifstream f(home_ + "/.tarvo/config.json", std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }

  // The root command as the entry point builds it, over the fixture catalogue.
  Outcome run(const std::vector<std::string>& args, const std::string& input = "") {
    fake_.Reset(input);
    Outcome r;
    // started_ stays false while the root command is built, so a loader from afterStartUp passes
    // start-up through to the real loader; it is set true just before Execute.
    started_ = false;
    Result<app::RootCommand> root = app::NewRootCommand(fake_.world(), fixtureCatalogue());
    started_ = true;
    if (!root.ok()) {
      r.err = root.error().text;
      // -1 marks a root command that could not be built, which no case expects.
      r.code = -1;
      return r;
    }
    r.code = root->Execute(args);
    r.out = fake_.out.str();
    r.err = fake_.err.str();
    return r;
  }

  app::Catalogue fixtureCatalogue() {
    return app::Catalogue{std::make_shared<resource::Reader>(testing::FixtureCatalogue(), fake_.err,
                                                             testing::FixedLocalTime(fake_.clock)),
                          &testing::FixtureCatalogueIndex()};
  }

  // A loader that start-up passes by: the real one until the command runs,
  // then load.
  std::function<LoadConfigurationFunc(LoadConfigurationFunc)> afterStartUp(LoadConfigurationFunc load) {
    // The hook takes the real loader and returns the one to use; this one calls load only once
    // started_ is true.
    return [this, load](LoadConfigurationFunc real) {
      return [this, load, real](const World& world, const std::string& path) {
        return started_ ? load(world, path) : real(world, path);
      };
    };
  }

  testing::FakeWorld fake_;
  // Read by the loaders afterStartUp returns, through their captured this.
  bool started_ = false;
  std::string home_;
  std::function<LoadConfigurationFunc(LoadConfigurationFunc)> savedLoad_;
  std::function<SaveConfigurationFunc(SaveConfigurationFunc)> savedSave_;
};

// out and err may hold "$H", which check replaces with the home directory.
struct CommandCase {
  const char* name;
  std::vector<std::string> args;
  const char* out;
  const char* err;
  int code;
};

// "$H" in the expected texts stands for home.
void check(const CommandCase& c, const Outcome& r, const std::string& home = "") {
  auto expand = [&home](std::string text) {
    // The search starts over after each replacement; with the default empty home every "$H" is
    // simply removed.
    for (size_t at = text.find("$H"); at != std::string::npos; at = text.find("$H")) text.replace(at, 2, home);
    return text;
  };
  EXPECT_EQ(r.out, expand(c.out));
  EXPECT_EQ(r.err, expand(c.err));
  EXPECT_EQ(r.code, c.code);
}

// Start-up loads the same file first, so these messages show only when the
// file changes in between or another loader is plugged in.
TEST_F(ConfigureTest, LoadFailuresAreReportedAndEndWithStatusOne) {
  // This loader fails only once the command runs, so start-up succeeds and each subcommand's own
  // message shows.
  hookLoadConfiguration = afterStartUp([](const World&, const std::string&) {
    return Result<Loaded>(Error::Plain("reading config from 'f' failed boom"));
  });
  // set and list print to out, while get, delete and configure print to err; only set and
  // configure append the path of the config file.
  const CommandCase cases[] = {
      // The two that refuse to save over the file name it, each on a line of its own.
      {"configure", {"configure"}, "", "ERROR: reading config from 'f' failed boom ($H/.tarvo/config.json)\n", 1},
      {"get", {"configure", "get"}, "", "load configuration failed reading config from 'f' failed boom\n", 1},
      {"set",
       {"configure", "set", "--region", "r"},
       "load configuration failed reading config from 'f' failed boom ($H/.tarvo/config.json)\n",
       "",
       1},
      {"list", {"configure", "list"}, "ERROR: load configure failed: reading config from 'f' failed boom\n", "", 1},
      {"delete",
       {"configure", "delete", "--profile", "a"},
       "",
       "ERROR: load configure failed: reading config from 'f' failed boom\n",
       1},
  };
  for (const CommandCase& c : cases) {
    SCOPED_TRACE(c.name);
    check(c, run(c.args), home_);
  }
}

TEST_F(ConfigureTest, ListShowsWhatAFaultyFileStillGave) {
  hookLoadConfiguration = afterStartUp([](const World&, const std::string&) {
    // Region as a number fails decoding, yet the expected table still lists profile a, marked
    // current, with default region and language, and an empty key shown as AK:***.
    return NewConfigFromBytes(R"({"current":"a","profiles":[{"name":"a","region":7}]})");
  });
  check({"list", {"configure", "list"},
         "ERROR: load configure failed: json: cannot unmarshal number into field profiles.region of type string\n"
         "Profile   | Credential         |  Region          | Language\n"
         "--------- | ------------------ | ---------------- | --------\n"
         "a *       | AK:***             | default_region   | zh\n",
         "", 1},
        run({"configure", "list"}));
}

TEST_F(ConfigureTest, SaveFailuresAreReportedAndEndWithStatusOne) {
  writeConfig(R"({"current":"a","profiles":[{"name":"a"},{"name":"b"}]})");
  // Each case below must leave these bytes unchanged.
  const std::string before = readConfig();
  // The replacement ignores the real saver and always fails.
  hookSaveConfiguration = [](SaveConfigurationFunc) {
    return [](const World&, const Configuration&) -> Status { return Error::Plain("write /h/config.json: no space left on device"); };
  };
  const CommandCase cases[] = {
      {"set", {"configure", "set", "--region", "r"}, "save configuration failed write /h/config.json: no space left on device",
       "", 1},
      {"delete", {"configure", "delete", "--profile", "b"}, "",
       "Error: save configuration failed write /h/config.json: no space left on device\n", 1},
      {"configure", {"configure"},
       "Configuring profile 'a' ...\nAccess Key Id []: Access Key Secret []: Default Region [default_region|others] "
       "default_region Default Protocol [https|http] https Default Language [zh|en] zh Saving profile[a] ...\n",
       "ERROR: write /h/config.json: no space left on device\n", 1},
  };
  for (const CommandCase& c : cases) {
    SCOPED_TRACE(c.name);
    check(c, run(c.args));
    // A failed save must leave the file exactly as it was before.
    EXPECT_EQ(readConfig(), before);
  }
}

// A migration inside a locked `configure` must not wait for the lock its own
// process holds; another holder keeps everyone else out until it lets go.
TEST_F(ConfigureTest, TheLockIsTakenOncePerProcess) {
  // A zero timeout, a frozen clock and a sleep that does nothing make a held lock fail at once
  // instead of waiting.
  LockWait noWait;
  noWait.timeout = std::chrono::milliseconds(0);
  noWait.now = [] { return std::chrono::system_clock::time_point{}; };
  noWait.sleep = [](std::chrono::nanoseconds) {};
  const std::string dir = home_ + "/.tarvo";
  {
    Result<ConfigurationLock> outer = LockConfiguration(fake_.world(), noWait);
    ASSERT_TRUE(outer.ok());
    // A second configuration lock from the same process succeeds while outer is still held.
    EXPECT_TRUE(LockConfiguration(fake_.world(), noWait).ok());
    // A plain directory lock on the same directory is refused while the configuration lock holds
    // it.
    Result<DirectoryLock> other = LockDirectory(dir, noWait);
    ASSERT_FALSE(other.ok());
    EXPECT_EQ(other.error().text, "lock " + dir + ": held by another process for more than 0 s");
  }
  // Once outer leaves scope the directory can be locked, so the configuration lock is released at
  // the end of outer's scope.
  Result<DirectoryLock> other = LockDirectory(dir, noWait);
  ASSERT_TRUE(other.ok());
  EXPECT_TRUE(other->held());
  // With the directory held by that other lock, the configuration lock is refused after the zero
  // timeout.
  Result<ConfigurationLock> blocked = LockConfiguration(fake_.world(), noWait);
  ASSERT_FALSE(blocked.ok());
  EXPECT_EQ(blocked.error().text, "lock " + dir + ": held by another process for more than 0 s");
}

TEST_F(ConfigureTest, ProfileSelectionForAnApiCall) {
  writeConfig(R"({"current":"a","profiles":[{"name":"a","region":"ra","language":"en"},{"name":"prod","region":"rp"}]})");
  std::ofstream(home_ + "/other.json") << R"({"current":"o","profiles":[{"name":"o","region":"ro"}]})";
  struct Select {
    const char* name;
    std::map<std::string, std::string> env;
    std::vector<std::string> args;
    // Each field is empty when the profile leaves it unset.
    const char* profile;  // name|region|language|protocol|id, or the error
  };
  const std::string other = home_ + "/other.json";
  // An --language with no value sets the field empty, and ZEPHRACLOUD_PROFILE is not read. With
  // ZEPHRACLOUD_IGNORE_PROFILE exactly TRUE the file is skipped and --profile ignored, giving a
  // profile named default; "true" in lower case has no effect.
  const Select cases[] = {
      {"current profile", {}, {}, "a|ra|en|https|"},
      {"--profile", {}, {"--profile", "prod"}, "prod|rp|||"},
      {"-p", {}, {"-p", "prod"}, "prod|rp|||"},
      {"profile variables are not consulted", {{"ZEPHRACLOUD_PROFILE", "prod"}}, {"--profile", "default"},
       "unknown profile default, run configure to check"},
      {"overrides, an empty one included", {}, {"--region", "x", "--language", "--protocol", "http", "--access-key-id", "K"},
       "a|x||http|K"},
      {"--config-path names another file", {}, {"--config-path", other}, "o|ro|zh|https|"},
      {"unknown profile", {}, {"--profile", "nope"}, "unknown profile nope, run configure to check"},
      {"ignore the file", {{"ZEPHRACLOUD_IGNORE_PROFILE", "TRUE"}}, {"--profile", "nope", "--region", "r9"},
       "default|r9|zh|https|"},
      {"ignore needs upper case", {{"ZEPHRACLOUD_IGNORE_PROFILE", "true"}}, {}, "a|ra|en|https|"},
      {"a file that cannot be read", {}, {"--config-path", home_ + "/.tarvo"},
       "init config failed reading config from '$H/.tarvo' failed read $H/.tarvo: is a directory"},
  };
  for (const Select& c : cases) {
    SCOPED_TRACE(c.name);
    fake_.env = c.env;
    // fake_.env is replaced wholesale by each case, so HOME is put back afterwards.
    fake_.env["HOME"] = home_;
    std::string got;
    std::ostringstream out;
    std::ostringstream err;
    auto root = std::make_shared<cli::Command>();
    root->EnableUnknownFlag = true;
    AddFlags(root->Flags());
    // Run records the selected profile or its error in got and always succeeds, so the exit status
    // checked below stays 0.
    root->Run = [this, &got](cli::Context& ctx, const cli::Args&) -> Status {
      auto p = LoadProfileWithContext(fake_.world(), ctx);
      got = p.ok() ? p->Name + "|" + p->RegionId + "|" + p->Language + "|" + p->Protocol + "|" + p->AccessKeyId
                   : p.error().text;
      return Success();
    };
    cli::Context ctx(out, err);
    ctx.EnterCommand(root.get());
    // A non-zero status would mean flag parsing failed; err is printed to show why.
    ASSERT_EQ(root->Execute(ctx, c.args), 0) << err.str();
    std::string want = c.profile;
    // The same "$H" replacement as check, since this test does not go through it.
    for (size_t at = want.find("$H"); at != std::string::npos; at = want.find("$H")) want.replace(at, 2, home_);
    EXPECT_EQ(got, want);
  }
}

TEST(GetHomePath, Precedence) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    const char* userHome;
    const char* home;
  };
  // HOMEDRIVE joined with HOMEPATH wins, then USERPROFILE, then HOME, then the user database; an
  // empty HOME counts as unset.
  const Case cases[] = {
      {"drive and path joined", {{"HOMEDRIVE", "C:"}, {"HOMEPATH", "\\Users\\ann"}, {"USERPROFILE", "/u"}, {"HOME", "/h"}},
       "/pw", "C:\\Users\\ann"},
      {"USERPROFILE next", {{"USERPROFILE", "/u"}, {"HOME", "/h"}}, "/pw", "/u"},
      {"then HOME", {{"HOME", "/h"}}, "/pw", "/h"},
      {"then the user database", {{"HOME", ""}}, "/pw", "/pw"},
      {"nothing at all", {}, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    World world;
    world.getenv = testing::MapEnvironment(c.env);
    world.userHome = [&c] { return std::string(c.userHome); };
    // Called through the hook wrapper, the same way the program reaches it.
    EXPECT_EQ(hookGetHomePath(GetHomePath)(world), c.home);
  }
}

TEST(ReadInput, Lines) {
  struct Case {
    const char* name;
    std::string input;
    std::vector<std::string> answers;  // three calls, each with default "d"
  };
  // A line of kMaxInputLine - 1 bytes before its line feed is accepted, while kMaxInputLine bytes
  // is one too many.
  const std::string longest(kMaxInputLine - 1, 'x');
  const std::string tooLong(kMaxInputLine, 'x');
  // Only one carriage return before the line feed is dropped, so "c\r\r\n" gives "c\r"; no other
  // trimming happens.
  const Case cases[] = {
      {"one answer a line", "a\nb\nc\n", {"a", "b", "c"}},
      {"carriage return before the line feed dropped", "a\r\n b \r\nc\r\r\n", {"a", " b ", "c\r"}},
      {"nothing trimmed, empty line gives the default", " \n\n\t\n", {" ", "d", "\t"}},
      {"last line without line feed counts", "a\nb", {"a", "b", "d"}},
      {"last line's carriage return dropped", "a\r", {"a", "d", "d"}},
      {"end of input gives the default", "", {"d", "d", "d"}},
      {"the longest line that fits", longest + "\nb\n", {longest, "b", "d"}},
      {"a line one byte too long gives the default; the next line is read", tooLong + "\nb\n", {"d", "b", "d"}},
      {"the same limit at the end of input", tooLong, {"d", "d", "d"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::istringstream in(c.input);
    std::vector<std::string> got;
    // Three calls on one stream check that each call resumes where the previous one stopped.
    for (int i = 0; i < 3; ++i) got.push_back(ReadInput(in, "d"));
    EXPECT_EQ(got, c.answers);
  }
}

TEST(Masking, CountsBytes) {
  struct Case {
    std::string s;
    const char* mosaic;
    const char* last;
  };
  // Both functions count bytes, not characters. MosaicString stars all but the last three bytes,
  // and GetLastChars keeps those three. A string of three bytes or fewer comes back all stars from
  // both, so "ab" gives "**".
  const Case cases[] = {
      {"", "", ""},
      {"ab", "**", "**"},
      {"abc", "***", "***"},
      {"abcd", "*bcd", "bcd"},
      {"AKID1234567890", "***********890", "890"},
      {"\xE4\xB8\xAD\xE6\x96\x87", "***\xE6\x96\x87", "\xE6\x96\x87"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.s);
    EXPECT_EQ(MosaicString(c.s, 3), c.mosaic);
    EXPECT_EQ(GetLastChars(c.s, 3), c.last);
  }
}

}  // namespace
}  // namespace tarvo::config
