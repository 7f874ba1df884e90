/*
 * Tests ReplaceFile, RemoveOnSignal and MakeDirectories in a scratch directory that
 * testing::TempHome provides. The TempDir fixture names entries in that directory, lists it
 * sorted, reads a file, writes a file with an exact mode and stats a path. A failed read comes
 * back as "<reason>", so it shows up in a mismatch instead of stopping the test. The signal tests
 * fork a child so the signal ends only that child. The parent then checks how the child ended and
 * whether the file is still there.
 */
#include "base/Files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/TempHome.h"

namespace tarvo {
namespace {

namespace fs = std::filesystem;

class TempDir : public ::testing::Test {
 protected:
  std::string path(const std::string& name) const { return dir + "/" + name; }
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    // Sorting makes the comparison with a fixed vector independent of the order the directory
    // lists its entries. It also lets a test see that no temporary file was left behind.
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  static std::string read(const std::string& p) {
    Result<std::string> data = ReadFile(p);
    return data.ok() ? data.value() : "<" + data.error().text + ">";
  }
  static void write(const std::string& p, const std::string& text, mode_t mode) {
    const int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(WriteAll(fd, text, p).ok());
    ::close(fd);
    ::chmod(p.c_str(), mode);
  }
  static struct stat statOf(const std::string& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st;
  }

  testing::TempHome home;
  // dir is set from home, so home must stay declared above it: members are initialised in
  // declaration order.
  const std::string dir = home.path();
};

using ReplaceFileTest = TempDir;

TEST_F(ReplaceFileTest, NewFileIsPrivateAndAnOldOneKeepsItsMode) {
  ASSERT_TRUE(ReplaceFile(path("new.json"), "one", 0600).ok());
  EXPECT_EQ(read(path("new.json")), "one");
  // & 07777 keeps only the permission bits and drops the file-type bits of st_mode.
  EXPECT_EQ(statOf(path("new.json")).st_mode & 07777, 0600u);

  write(path("old.json"), "old text that is longer", 0640);
  ASSERT_TRUE(ReplaceFile(path("old.json"), "two", 0600).ok());
  EXPECT_EQ(read(path("old.json")), "two");
  EXPECT_EQ(statOf(path("old.json")).st_mode & 07777, 0640u);
  // Only the two targets are listed, so neither save left a temporary file in the directory.
  EXPECT_EQ(entries(), (std::vector<std::string>{"new.json", "old.json"}));
}

TEST_F(ReplaceFileTest, KeepsTheOwnerAndGroupOfAnotherUsersFile) {
  // chown to another uid and gid fails for ordinary users, so the test can only run as root.
  if (::geteuid() != 0) GTEST_SKIP() << "only root can save a file for another user";
  write(path("user.json"), "old", 0600);
  ASSERT_EQ(::chown(path("user.json").c_str(), 4321, 8765), 0);
  ASSERT_TRUE(ReplaceFile(path("user.json"), "new", 0600).ok());
  const struct stat st = statOf(path("user.json"));
  EXPECT_EQ(read(path("user.json")), "new");
  EXPECT_EQ(st.st_uid, 4321u);
  EXPECT_EQ(st.st_gid, 8765u);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST_F(ReplaceFileTest, FollowsALinkAndKeepsIt) {
  ASSERT_EQ(::mkdir(path("real").c_str(), 0700), 0);
  write(path("real/target.json"), "old", 0644);
  // A relative link target is resolved against the link's own directory, so link.json points into
  // real/.
  ASSERT_EQ(::symlink("real/target.json", path("link.json").c_str()), 0);
  ASSERT_TRUE(ReplaceFile(path("link.json"), "new", 0600).ok());
  EXPECT_TRUE(fs::is_symlink(path("link.json")));
  EXPECT_EQ(read(path("real/target.json")), "new");
  EXPECT_EQ(statOf(path("real/target.json")).st_mode & 07777, 0644u);
}

TEST_F(ReplaceFileTest, ErrorsNameTheTargetAndLeaveNothingBehind) {
  ASSERT_EQ(::mkdir(path("sub").c_str(), 0700), 0);
  const Status st = ReplaceFile(path("sub"), "x", 0600);  // a directory cannot be replaced by a file
  ASSERT_FALSE(st.ok());
  // The error is expected to name the target with "rename", the step where replacing a directory
  // with a file fails. The entry list shows the temporary file was removed.
  EXPECT_EQ(st.error().text, "rename " + path("sub") + ": is a directory");
  EXPECT_EQ(entries(), std::vector<std::string>{"sub"});

  // The parent directory "none" does not exist, so the failure happens at open, before any
  // temporary file exists.
  const Status missing = ReplaceFile(path("none/config.json"), "x", 0600);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().text, "open " + path("none/config.json") + ": no such file or directory");
}

// A signal that ends the process while the temporary file exists removes
// it first, and the process still ends the way that signal ends it.
TEST_F(ReplaceFileTest, EndingSignalsRemoveTheWatchedFileFirst) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    const std::string tmp = path(".config.json.temp");
    write(tmp, "secret", 0600);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::signal(sig, SIG_DFL);
      RemoveOnSignal guard(tmp);
      ::raise(sig);
      // _Exit skips destructors and exit handlers in the child. If it were reached, the child
      // would end normally with 0 and WIFSIGNALED would fail.
      std::_Exit(0);  // not reached
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), sig);
    // The file is gone even though the process ended by the signal, so the guard removed it first.
    EXPECT_FALSE(fs::exists(tmp));
  }
}

TEST_F(ReplaceFileTest, ReleasedOrIgnoredSignalsLeaveTheFile) {
  const std::string tmp = path("kept");
  write(tmp, "x", 0600);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::signal(SIGHUP, SIG_IGN);  // as under nohup: the save goes on
    { RemoveOnSignal guard(tmp); ::raise(SIGHUP); }
    { RemoveOnSignal guard(tmp); guard.Release(); ::raise(SIGTERM); }
    std::_Exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_TRUE(fs::exists(tmp));
}

using MakeDirectoriesTest = TempDir;

TEST_F(MakeDirectoriesTest, CreatesParentsAndStopsAtAFile) {
  ASSERT_TRUE(MakeDirectories(path("a/b/c"), 0755).ok());
  EXPECT_TRUE(fs::is_directory(path("a/b/c")));
  // A second call on a path whose elements all exist still succeeds.
  ASSERT_TRUE(MakeDirectories(path("a/b/c"), 0755).ok());  // all there already
  write(path("file"), "", 0600);
  const Status st = MakeDirectories(path("file/x"), 0755);
  ASSERT_FALSE(st.ok());
  // The error names the element that is a file ("file"), not the full path "file/x".
  EXPECT_EQ(st.error().text, "mkdir " + path("file") + ": file exists");
}

}  // namespace
}  // namespace tarvo
