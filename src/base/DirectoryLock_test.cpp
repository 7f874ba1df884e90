/*
 * Drives LockDirectory with a fake clock that only sleep advances, so the timeout is reached
 * without real waiting; a second open descriptor conflicts under flock even within this one
 * process.
 */
#include "base/DirectoryLock.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/TempHome.h"

namespace tarvo {
namespace {

namespace fs = std::filesystem;

class DirectoryLockTest : public ::testing::Test {
 protected:
  testing::TempHome home;
  const std::string dir = home.path();
};

TEST_F(DirectoryLockTest, WaitsForTheHolderThenGivesUpNamingTheDirectory) {
  // Default wait has no clock or sleep; the first lock succeeds at once and never calls them.
  LockWait wait;
  Result<DirectoryLock> first = LockDirectory(dir, wait);
  ASSERT_TRUE(first.ok());
  ASSERT_TRUE(first->held());

  auto clock = std::chrono::system_clock::time_point{};
  std::vector<std::chrono::nanoseconds> sleeps;
  wait.timeout = std::chrono::milliseconds(10000);
  wait.interval = std::chrono::milliseconds(10);
  wait.now = [&] { return clock; };
  wait.sleep = [&](std::chrono::nanoseconds d) {
    sleeps.push_back(d);
    clock += std::chrono::duration_cast<std::chrono::system_clock::duration>(d);
  };
  Result<DirectoryLock> second = LockDirectory(dir, wait);
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.error().text, "lock " + dir + ": held by another process for more than 10 s");
  // Deadline 10000 ms, 10 ms per sleep: the tries at 0, 10, …, 9990 ms each sleep, and the try at
  // 10000 ms gives up, which makes 1000 sleeps.
  EXPECT_EQ(sleeps.size(), 1000u);
  // Locking the directory itself creates no entry in it.
  EXPECT_TRUE(fs::is_empty(dir));  // no lock file

  // Once the holder lets go, the next waiter gets it at its next try.
  int tries = 0;
  wait.sleep = [&](std::chrono::nanoseconds d) {
    // On the third sleep, assigning an empty lock closes the holder's descriptor, so the next try
    // succeeds and no fourth sleep happens; the deadline is set again for this call.
    if (++tries == 3) first = DirectoryLock();
    clock += std::chrono::duration_cast<std::chrono::system_clock::duration>(d);
  };
  Result<DirectoryLock> third = LockDirectory(dir, wait);
  ASSERT_TRUE(third.ok());
  EXPECT_TRUE(third->held());
  EXPECT_EQ(tries, 3);
}

TEST_F(DirectoryLockTest, AMissingDirectoryGivesAnUnheldLock) {
  // The path cannot be opened, which yields success with an unheld lock, not an error.
  Result<DirectoryLock> lock = LockDirectory(dir + "/missing", LockWait{});
  ASSERT_TRUE(lock.ok());
  EXPECT_FALSE(lock->held());
}

}  // namespace
}  // namespace tarvo
