#include "base/DirectoryLock.h"

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tarvo {
namespace {

namespace fs = std::filesystem;

class DirectoryLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "tarvo-lock-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
  }
  void TearDown() override { fs::remove_all(dir); }

  std::string dir;
};


TEST_F(DirectoryLockTest, WaitsForTheHolderThenGivesUpNamingTheDirectory) {
  Result<DirectoryLock> first = LockDirectory(dir);
  ASSERT_TRUE(first.ok());
  ASSERT_TRUE(first->held());

  auto clock = std::chrono::steady_clock::time_point{};
  std::vector<std::chrono::milliseconds> sleeps;
  LockWait wait;
  wait.timeout = std::chrono::milliseconds(10000);
  wait.interval = std::chrono::milliseconds(10);
  wait.now = [&] { return clock; };
  wait.sleep = [&](std::chrono::milliseconds d) {
    sleeps.push_back(d);
    clock += d;
  };
  Result<DirectoryLock> second = LockDirectory(dir, wait);
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.error().text, "lock " + dir + ": held by another process for more than 10 s");
  EXPECT_EQ(sleeps.size(), 1000u);
  EXPECT_TRUE(fs::is_empty(dir));  // no lock file

  // Once the holder lets go, the next waiter gets it at its next try.
  int tries = 0;
  wait.sleep = [&](std::chrono::milliseconds d) {
    if (++tries == 3) first = DirectoryLock();
    clock += d;
  };
  Result<DirectoryLock> third = LockDirectory(dir, wait);
  ASSERT_TRUE(third.ok());
  EXPECT_TRUE(third->held());
  EXPECT_EQ(tries, 3);
}

TEST_F(DirectoryLockTest, AMissingDirectoryGivesAnUnheldLock) {
  Result<DirectoryLock> lock = LockDirectory(dir + "/missing");
  ASSERT_TRUE(lock.ok());
  EXPECT_FALSE(lock->held());
}

}  // namespace
}  // namespace tarvo
