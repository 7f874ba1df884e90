// Waiting with a fake clock that moves only when the code sleeps, so the
// waits between calls are exact.

#include "openapi/Waiting.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "testing/World.h"

namespace tarvo::openapi {
namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;

// No jitter unless a test asks for it.
struct FakeWorld : testing::FakeWorld {
  // With randomFraction 0, random(1001) yields 0 and the jitter factor is exactly 1, so sleeps
  // equal interval times factor.
  FakeWorld() { randomFraction = 0; }
};

// The expression must compile. The fields are the compiled expression, its text, interval, timeout
// and the timeout text used verbatim in the time-out message.
WaitOptions options(const char* until, double interval, double timeout, const char* timeoutText) {
  auto e = jmespath::Compile(until);
  EXPECT_TRUE(e.ok());
  return WaitOptions{e.value(), until, interval, timeout, timeoutText};
}

// Replies {"Status": ...} with "Running" from call number readyAt on.
std::function<Result<Reply>()> instance(int readyAt, int& calls) {
  // calls is shared by reference, so each test can count how many calls were made.
  return [readyAt, &calls]() -> Result<Reply> {
    ++calls;
    auto v = json::Parse(calls >= readyAt ? R"({"Status":"Running"})" : R"({"Status":"Pending"})");
    return Reply{std::move(v.value()), 200};
  };
}

// With a 2 s interval and factors of 1, 1.5, 2.25 and 3.375, the sleeps are 2, 3, 4.5 and 6.75 s.
// The next factor, 5.0625, is capped at 4, giving 8 s twice. That makes seven calls and six
// sleeps.
TEST(WaitUntil, WaitsGrowByHalfUpToFourTimes) {
  FakeWorld fw;
  int calls = 0;
  auto r = WaitUntil(options("Status == 'Running'", 2, 600, "600"), instance(7, calls), fw.world(), nullptr);
  ASSERT_TRUE(r.ok()) << r.error().text;
  EXPECT_EQ(json::WriteCompactReply(*r->object), R"({"Status":"Running"})");
  EXPECT_EQ(calls, 7);
  const std::vector<nanoseconds> want = {milliseconds(2000), milliseconds(3000), milliseconds(4500),
                                         milliseconds(6750), milliseconds(8000), milliseconds(8000)};
  EXPECT_EQ(fw.sleeps, want);
}

TEST(WaitUntil, JitterAddsUpToTenPercent) {
  FakeWorld fw;
  // random then returns 1000, so the jitter factor is 1.1 and a 1 s interval becomes 1100 ms.
  fw.randomFraction = 1;  // the largest value of random(1001)
  int calls = 0;
  ASSERT_TRUE(WaitUntil(options("Status == 'Running'", 1, 600, "600"), instance(2, calls), fw.world(), nullptr).ok());
  EXPECT_EQ(fw.sleeps, std::vector<nanoseconds>{milliseconds(1100)});
}

TEST(WaitUntil, TimeoutNeverSleepsPastTheDeadline) {
  FakeWorld fw;
  int calls = 0;
  auto r = WaitUntil(options("Status == 'Running'", 2, 6.5, "6.5"), instance(100, calls), fw.world(), nullptr);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error().text, "--wait-until: Status == 'Running' not reached after 6.5 s");
  // 2 + 3 s, then only the 1.5 s left, with no call at the deadline: none
  // could take any time.
  const std::vector<nanoseconds> want = {milliseconds(2000), milliseconds(3000), milliseconds(1500)};
  EXPECT_EQ(fw.sleeps, want);
  EXPECT_EQ(calls, 3);

  // No call is made with less than the interval (or a second) left.
  FakeWorld short_;
  calls = 0;
  // With an interval of 0.1 and a timeout of 0.3, the first wait of 0.1 plus the 0.1 floor fits in
  // 0.3, so it sleeps 100 ms. Next, 0.15 plus 0.1 exceeds the 0.2 s left, so it sleeps the
  // remaining 200 ms and stops after two calls.
  ASSERT_FALSE(
      WaitUntil(options("Status == 'Running'", 0.1, 0.3, "0.3"), instance(100, calls), short_.world(), nullptr).ok());
  EXPECT_EQ(short_.sleeps, (std::vector<nanoseconds>{milliseconds(100), milliseconds(200)}));
  EXPECT_EQ(calls, 2);
}

TEST(WaitUntil, FailuresEndTheWait) {
  FakeWorld fw;
  int calls = 0;
  // A 404 reply comes back as a successful result after one call; the until expression is never
  // evaluated.
  auto httpError = WaitUntil(
      options("Status", 1, 60, "60"),
      [&]() -> Result<Reply> {
        ++calls;
        return Reply{json::Parse(R"({"Code":"NotFound"})").value(), 404};
      },
      fw.world(), nullptr);
  ASSERT_TRUE(httpError.ok());
  EXPECT_EQ(httpError->status, 404);
  EXPECT_EQ(calls, 1);

  // abs on a string fails in the search, and that error ends the wait with the --wait-until
  // prefix. Neither case sleeps.
  auto typeError = WaitUntil(options("abs(Status)", 1, 60, "60"), instance(1, calls), fw.world(), nullptr);
  ASSERT_FALSE(typeError.ok());
  EXPECT_EQ(typeError.error().text,
            "--wait-until: invalid type for function abs: argument 1 must be a number, got string");
  EXPECT_TRUE(fw.sleeps.empty());
}

TEST(WaitUntil, ProgressLineIsClearedAtTheEndAndOnASignal) {
  FakeWorld fw;
  int calls = 0;
  std::ostringstream progress;
  std::vector<std::string> interruptTexts;
  fw.world().onInterrupt = [&interruptTexts](const std::string& text) { interruptTexts.push_back(text); };
  ASSERT_TRUE(WaitUntil(options("Status == 'Running'", 5, 600, "600"), instance(3, calls), fw.world(), &progress).ok());
  const std::string erase31 = "\r" + std::string(31, ' ') + "\r", erase32 = "\r" + std::string(32, ' ') + "\r";
  // The first line is 31 columns and the second 32. Each erasure is offered to onInterrupt before
  // its line is drawn, and at the end the 32-wide erasure is written and onInterrupt is reset with
  // "".
  EXPECT_EQ(progress.str(), "\rwaiting: 0 s elapsed, 1 attempt\rwaiting: 5 s elapsed, 2 attempts" + erase32);
  // A signal that ends the process erases the line as it stands; nothing once it is gone.
  EXPECT_EQ(interruptTexts, (std::vector<std::string>{erase31, erase32, ""}));
}

TEST(WaitUntil, EndsAtOnceOrAtTheDeadline) {
  struct Case {
    const char* name;
    std::function<Result<Reply>(FakeWorld&)> reply;
    const char* error;
    int calls;
  };
  const Case cases[] = {
      {"a reply that is not JSON",
       [](FakeWorld&) -> Result<Reply> {
         return Reply{std::nullopt, 200};
       },
       "--wait-until: the reply is not a JSON object; there is nothing to wait on", 1},
      {"a call cut short by the deadline",
       [](FakeWorld& fw) -> Result<Reply> {
         // The call moves the fake clock to the deadline and then fails, so the failure reads as
         // the wait's time-out.
         fw.clock += std::chrono::seconds(10);
         return Error::Plain("read timed out");
       },
       "--wait-until: Status not reached after 10 s", 1},
      {"a call that fails before it", [](FakeWorld&) -> Result<Reply> { return Error::Plain("connection refused"); },
       "connection refused", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeWorld fw;
    const auto start = fw.clock;
    int calls = 0;
    std::vector<std::chrono::system_clock::time_point> limits;
    auto r = WaitUntil(
        options("Status", 1, 10, "10"),
        [&]() {
          ++calls;
          return c.reply(fw);
        },
        fw.world(), nullptr, [&limits](std::chrono::system_clock::time_point deadline) { limits.push_back(deadline); });
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error().text, c.error);
    EXPECT_EQ(calls, c.calls);
    // Calls are told the deadline before the first one.
    EXPECT_EQ(limits, (std::vector<std::chrono::system_clock::time_point>{start + std::chrono::seconds(10)}));
  }
}

}  // namespace
}  // namespace tarvo::openapi
