/*
 * Tests the completion installer and the file helpers it relies on, using real files in a
 * temporary home. Table cases pin joinPath's lexical cleaning, lineInFile's whole-line matching
 * and removeContentToTempFile's LF-ended rewriting. Other tests check systemTempFile's numbering
 * and 0600 mode, removeFromFile's backup handling, path refusal in Install, mock-home creation,
 * and uninstallCompletion through the replaceable path hook. Env builds a World from a map, with
 * no user-database home and a counting random source, so temporary names are predictable.
 */
#include "cli/completionInstaller.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <vector>

#include "cli/Context.h"
#include "cli/Output.h"
#include "testing/TempHome.h"

namespace tarvo::cli {
namespace {

namespace fs = std::filesystem;

// A temporary directory whose files the tests name as dir / "name".
struct TempDir {
  testing::TempHome home;
  // Members initialize in declaration order, so path reads a directory that home has already made.
  const std::string path = home.path();
  // Plain concatenation with no cleaning: dir / "a/b" yields path + "/a/b".
  std::string operator/(const std::string& name) const { return path + "/" + name; }
};

void writeFile(const std::string& path, const std::string& content) {
  // Binary mode writes \r\n bytes as given, which the CRLF cases rely on.
  std::ofstream(path, std::ios::binary) << content;
}

// Numbers 0, 1, 2, ... for the temporary files' names.
std::function<std::int64_t(std::int64_t)> counting() {
  // The argument is ignored. Each call returns the next number, starting from 0.
  return [n = std::int64_t{0}](std::int64_t) mutable { return n++; };
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

unsigned modeOf(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  // Keeps permission and special bits and masks off the file-type bits. A failed stat leaves st
  // zeroed and yields 0.
  return st.st_mode & 07777;
}

TEST(JoinPath, CleansLexically) {
  struct Case {
    const char* home;
    const char* name;
    const char* want;
  };
  // In one case, "/home//ann/./x/.." collapses the double slash, drops ".", and lets "x/.."
  // cancel, giving "/home/ann". "/.." stays at the root, and the relative "a/../.." keeps one
  // leading "..".
  const Case cases[] = {
      {"", ".bashrc", ".bashrc"},
      {"/home/ann", ".bashrc", "/home/ann/.bashrc"},
      {"/home/ann/", ".zshrc", "/home/ann/.zshrc"},
      {"/home//ann/./x/..", ".profile", "/home/ann/.profile"},
      {"/", ".bashrc", "/.bashrc"},
      {"/..", ".bashrc", "/.bashrc"},
      {"../h", ".bashrc", "../h/.bashrc"},
      {"a/../..", ".bashrc", "../.bashrc"},
      {"./h/", ".bashrc", "h/.bashrc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.home) + " + " + c.name);
    EXPECT_EQ(joinPath(c.home, c.name), c.want);
  }
}

TEST(LineInFile, MatchesWholeLinesWithLfOrCrLfEnds) {
  struct Case {
    const char* content;
    bool want;
  };
  const std::string line = "complete -C /b/tarvo tarvo";
  // One \r before \n is stripped, but a lone final \r and \r\r\n are not. Leading or trailing
  // spaces and a case change break the match. A last line without a newline still matches, and an
  // empty file has no lines.
  const Case cases[] = {
      {"complete -C /b/tarvo tarvo\n", true},
      {"x\r\ncomplete -C /b/tarvo tarvo\r\ny\r\n", true},
      {"x\ncomplete -C /b/tarvo tarvo", true},
      {"x\ncomplete -C /b/tarvo tarvo\r", false},
      {"complete -C /b/tarvo tarvo \n", false},
      {" complete -C /b/tarvo tarvo\n", false},
      {"Complete -C /b/tarvo tarvo\n", false},
      {"complete -C /b/tarvo tarvo\r\r\n", false},
      {"", false},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    writeFile(dir / "rc", c.content);
    Result<bool> got = lineInFile(dir / "rc", line);
    ASSERT_TRUE(got.ok()) << got.error().text;
    EXPECT_EQ(got.value(), c.want);
  }
}

TEST(LineInFile, UnreadableFileIsAnError) {
  TempDir dir;
  ::mkdir((dir / "rc").c_str(), 0755);
  Result<bool> got = lineInFile(dir / "rc", "x");
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().text, "read " + (dir / "rc") + ": is a directory");
  got = lineInFile(dir / "missing", "x");
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().text, "open " + (dir / "missing") + ": no such file or directory");
}

TEST(RemoveContentToTempFile, KeepsEveryOtherLineEndedByLf) {
  struct Case {
    const char* content;
    const char* want;
  };
  // Every kept line ends in LF, whatever it ended with: "a\r\n\r\nX\r\nb" gives "a\n\nb\n". Only
  // exact "X" lines go. "X " stays, and "X\r\r\n" stays as "X\r\n", since only one \r is stripped.
  const Case cases[] = {
      {"a\r\n\r\nX\r\nb", "a\n\nb\n"},
      {"X\nX\n", ""},
      {"", ""},
      {"a\n\nX\n\n", "a\n\n\n"},
      {"X \nX\r\r\n", "X \nX\r\n"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    writeFile(dir / "rc", c.content);
    Result<std::string> tmp = removeContentToTempFile(dir / "rc", "X", systemTempFile(dir.path, counting()));
    ASSERT_TRUE(tmp.ok()) << tmp.error().text;
    EXPECT_EQ(readFile(tmp.value()), c.want);
    // The source rc is left untouched; only the temporary file holds the result.
    EXPECT_EQ(readFile(dir / "rc"), c.content);
    // Removed so the next case, whose fresh counter starts again at 0, finds the name free.
    fs::remove(tmp.value());
  }
}

TEST(SystemTempFile, CreatesAPrivateNumberedFileOnce) {
  TempDir dir;
  // The second file draws the first one's number again and must move on.
  auto draws = std::make_shared<std::vector<std::int64_t>>(std::vector<std::int64_t>{8, 7, 7});
  auto random = [draws](std::int64_t) {
    const std::int64_t n = draws->back();
    draws->pop_back();
    return n;
  };
  // Draws pop from the back. a takes 7; b also draws 7, finds complete-7 taken, and draws 8. A
  // trailing slash on the directory gives the same path as none.
  Result<tempFile> a = systemTempFile(dir.path + "/", random)();
  Result<tempFile> b = systemTempFile(dir.path, random)();
  ASSERT_TRUE(a.ok() && b.ok());
  EXPECT_EQ(a->path, dir / "complete-7");
  EXPECT_EQ(b->path, dir / "complete-8");
  ::close(a->fd);
  ::close(b->fd);
  const std::regex name("complete-[0-9]+");
  EXPECT_TRUE(std::regex_match(fs::path(a->path).filename().string(), name)) << a->path;
  EXPECT_EQ(fs::path(a->path).parent_path().string(), dir.path);
  EXPECT_NE(a->path, b->path);
  // The file is created readable and writable by its owner only.
  EXPECT_EQ(modeOf(a->path), 0600u);

  // A missing directory fails at open, and the numbered name appears in the message.
  Result<tempFile> missing = systemTempFile(dir / "nope", counting())();
  ASSERT_FALSE(missing.ok());
  EXPECT_TRUE(std::regex_match(missing.error().text,
                               std::regex("open " + dir.path + "/nope/complete-[0-9]+: no such file or directory")))
      << missing.error().text;
}

// A temporary file that cannot take the kept lines (a full disk) must stop the
// removal before the rc file is rewritten; the backup keeps the rc's privacy.
TEST(RemoveFromFile, FailedTemporaryCopyLeavesTheRcFileAlone) {
  TempDir dir;
  const std::string rc = dir / ".bashrc";
  const std::string content = "alias ll='ls -l'\n\ncomplete -C /b/tarvo tarvo\n";
  writeFile(rc, content);
  ::chmod(rc.c_str(), 0600);
  // Every write to /dev/full fails with ENOSPC; the fake temporary name only shapes the error
  // message.
  const tempFileMaker full = []() -> Result<tempFile> {
    const int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    if (fd < 0) return tarvo::Error::Plain("no /dev/full");
    return tempFile{fd, "/tmp/complete-42"};
  };
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "/dev/full is not writable here";

  Status st = removeFromFile(rc, "complete -C /b/tarvo tarvo", full);
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().text, "write /tmp/complete-42: no space left on device");
  // The rc keeps its content, and a .bck copy stays beside it with no group or other permission
  // bits.
  EXPECT_EQ(readFile(rc), content);
  EXPECT_EQ(readFile(rc + ".bck"), content);
  EXPECT_EQ(modeOf(rc + ".bck") & 0077, 0u);
}

TEST(RemoveFromFile, RewritesInPlaceAndDropsTheBackup) {
  TempDir dir;
  const std::string rc = dir / ".zshrc";
  writeFile(rc, "a\r\n\r\ncomplete -o nospace -F /b/tarvo tarvo\r\n");
  ::chmod(rc.c_str(), 0640);
  Status st = removeFromFile(rc, "complete -o nospace -F /b/tarvo tarvo", systemTempFile(dir.path, counting()));
  ASSERT_TRUE(st.ok()) << st.error().text;
  // CRLF lines come back LF-ended, and the .bck is gone once the rewrite succeeds.
  EXPECT_EQ(readFile(rc), "a\n\n");
  EXPECT_EQ(modeOf(rc), 0640u);
  EXPECT_FALSE(fs::exists(rc + ".bck"));
}

// A world with these variables and no home in the user database.
struct Env {
  std::map<std::string, std::string> vars;
  World world;

  explicit Env(std::map<std::string, std::string> variables) : vars(std::move(variables)) {
    // Captures this, so an Env must not be copied or moved after construction; names missing from
    // the map read as "".
    world.getenv = [this](const std::string& name) { return vars.count(name) ? vars[name] : std::string(); };
    // No user-database home, so getHomeDir depends on MOCK_USER_HOME_DIR.
    world.userHome = [] { return std::string(); };
    world.random = counting();
  }
  const World& getter() const { return world; }
};

TEST(Install, RefusesPathsTheShellWouldSplitOrInterpret) {
  TempDir dir;
  writeFile(dir / ".bashrc", "x\n");
  writeFile(dir / ".zshrc", "y\n");
  bashInstaller bash(dir / ".bashrc", systemTempFile(dir.path, counting()));
  zshInstaller zsh(dir / ".zshrc", systemTempFile(dir.path, counting()));
  // Each path has one character outside letters, digits and /._+-@: a space, a semicolon, $( ), a
  // non-ASCII letter, a newline, or a quote.
  for (const char* bin : {"/opt/my tools/tarvo", "/opt/a;rm -rf ~/tarvo", "/opt/$(x)/tarvo", "/opt/é/tarvo",
                          "/opt/a\nb/tarvo", "/opt/'q'/tarvo"}) {
    SCOPED_TRACE(bin);
    for (completionInstaller* installer : {static_cast<completionInstaller*>(&bash), static_cast<completionInstaller*>(&zsh)}) {
      Result<installerOutcome> st = installer->Install("tarvo", bin);
      ASSERT_FALSE(st.ok());
      EXPECT_EQ(st.error().text, "unsafe path: only letters, digits and /._+-@ can be written into a shell start-up file");
    }
  }
  // The refusals left both files untouched.
  EXPECT_EQ(readFile(dir / ".bashrc"), "x\n");
  EXPECT_EQ(readFile(dir / ".zshrc"), "y\n");
  // A path using every allowed mark installs, and the outcome is changed, not settled.
  Result<installerOutcome> plain = bash.Install("tarvo", "/opt/Tools_1.2/a+b-c@d/tarvo");
  ASSERT_TRUE(plain.ok());
  EXPECT_FALSE(plain->settled.has_value());
}

TEST(GetHomeDir, CreatesTheMockHome) {
  TempDir dir;
  Env env({{"MOCK_USER_HOME_DIR", dir / "new"}});
  EXPECT_EQ(getHomeDir(env.getter()), dir / "new");
  EXPECT_TRUE(fs::is_directory(dir / "new"));
  // With a/b and no a, nothing is created, yet the path is still returned.
  Env deeper({{"MOCK_USER_HOME_DIR", dir / "a/b"}});
  EXPECT_EQ(getHomeDir(deeper.getter()), dir / "a/b");
  EXPECT_FALSE(fs::exists(dir / "a"));
}

TEST(UninstallCompletion, TakesTheExecutablePathFromTheHook) {
  TempDir dir;
  ::mkdir((dir / "home").c_str(), 0755);
  ::mkdir((dir / "tmp").c_str(), 0755);
  Env env({{"MOCK_USER_HOME_DIR", dir / "home"}, {"TMPDIR", dir / "tmp"}});
  writeFile(dir / "home/.bashrc", "x\n\ncomplete -C /opt/q/tarvo tarvo\n");
  DisableColor();

  // The global hook is saved and restored at the end so later tests get the real getter.
  const auto saved = hookGetBinaryPath;
  hookGetBinaryPath = [](BinaryPathGetter) -> BinaryPathGetter {
    return [] { return Result<std::string>(std::string("/opt/q/tarvo")); };
  };
  std::ostringstream out, err;
  Context ctx(out, err);
  EXPECT_TRUE(uninstallCompletion(ctx, "tarvo", env.getter()));
  EXPECT_EQ(readFile(dir / "home/.bashrc"), "x\n\n");
  // Each probed path is printed: .bashrc, which exists and ends the bash search, then .zshrc,
  // which is absent.
  EXPECT_EQ(out.str(), (dir / "home/.bashrc") + "\n" + (dir / "home/.zshrc") + "\n");
  EXPECT_EQ(err.str(), "");

  hookGetBinaryPath = [](BinaryPathGetter) -> BinaryPathGetter {
    return [] { return Result<std::string>(tarvo::Error::Plain("readlink /proc/self/exe: boom")); };
  };
  std::ostringstream out2, err2;
  Context ctx2(out2, err2);
  EXPECT_FALSE(uninstallCompletion(ctx2, "tarvo", env.getter()));
  // With no path, no rc is probed and nothing reaches the writer; the error text has no trailing
  // newline.
  EXPECT_EQ(out2.str(), "");
  EXPECT_EQ(err2.str(), "can't get binary path readlink /proc/self/exe: boom");
  hookGetBinaryPath = saved;
}

}  // namespace
}  // namespace tarvo::cli
