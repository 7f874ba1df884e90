#include "http/RetryingClient.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <sstream>

#include "testing/FakeTransport.h"
#include "testing/World.h"

namespace tarvo::http {
namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;

// A clock that advances one second and one microsecond per reading, a sleep
// that only records, and a "random" source that answers a fixed fraction of
// its bound.
struct Recorder {
  std::vector<nanoseconds> waits;
  std::vector<std::int64_t> bounds;
  int readings = 0;
  double fraction = 0;  // r = fraction * bound, kept below bound

  World world;

  Recorder() {
    testing::UseUtcAsLocalTime();
    world.now = [this] {
      ++readings;
      return testing::Utc(2024, 3, 5, 7, 8, 8 + readings, 123455 + readings);
    };
    world.sleep = [this](nanoseconds wait) { waits.push_back(wait); };
    world.random = [this](std::int64_t bound) {
      bounds.push_back(bound);
      auto r = static_cast<std::int64_t>(fraction * static_cast<double>(bound));
      return std::min(r, bound - 1);
    };
  }
};

const Request kGet{"GET", "http://ecs.example.com/?Action=X&Signature=abc", {{"Flow-Source", "sdk-cli"}}, ""};

TEST(RetryingClient, ThreeFailuresLogThreeLinesAndReturnTheLastError) {
  testing::FakeTransport fake;
  fake.Fail("GET http://ecs.example.com/: Could not resolve host: ecs.example.com")
      .Fail("GET http://ecs.example.com/: Connection reset by peer")
      .Fail("GET http://ecs.example.com/: Failed to connect");
  Recorder recorder;
  std::ostringstream log;
  RetryingClient client(fake, log, recorder.world);

  Result<Response> result = client.Do(kGet);

  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().text, "GET http://ecs.example.com/: Failed to connect");
  EXPECT_EQ(log.str(),
            "2024/03/05 07:08:09.123456 ERROR http-client GET http://ecs.example.com/: Could not resolve "
            "host: ecs.example.com, Attempt 1\n"
            "2024/03/05 07:08:10.123457 ERROR http-client GET http://ecs.example.com/: Connection reset by "
            "peer, Attempt 2\n"
            "2024/03/05 07:08:11.123458 ERROR http-client GET http://ecs.example.com/: Failed to connect, "
            "Attempt 3\n");
  ASSERT_EQ(fake.requests().size(), 3u);
  for (const Request& sent : fake.requests()) {
    EXPECT_EQ(sent.url, kGet.url);
    EXPECT_EQ(sent.headers, kGet.headers);
  }
}

TEST(RetryingClient, WaitsBetweenAttempts) {
  struct Case {
    double fraction;
    nanoseconds beforeSecond, beforeThird;
  };
  const Case cases[] = {
      {0.0, milliseconds(100), milliseconds(100)},
      {0.5, milliseconds(100), milliseconds(150)},
      {1.0, milliseconds(100), milliseconds(200) - nanoseconds(1)},  // r stays below c
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fraction);
    testing::FakeTransport fake;
    fake.Fail("a").Fail("b").Fail("c");
    Recorder recorder;
    recorder.fraction = c.fraction;
    std::ostringstream log;
    RetryingClient client(fake, log, recorder.world);
    (void)client.Do(kGet);
    EXPECT_EQ(recorder.waits, (std::vector<nanoseconds>{c.beforeSecond, c.beforeThird}));
    // c is 50 ms before the second attempt and 100 ms before the third.
    EXPECT_EQ(recorder.bounds, (std::vector<std::int64_t>{50'000'000, 100'000'000}));
  }
}

TEST(RetryingClient, AnyResponseEndsTheLoop) {
  for (int status : {200, 400, 500, 503}) {
    SCOPED_TRACE(status);
    testing::FakeTransport fake;
    fake.Fail("GET http://ecs.example.com/: Connection refused").Reply(status, R"({"Code":"X"})");
    Recorder recorder;
    std::ostringstream log;
    RetryingClient client(fake, log, recorder.world);

    Result<Response> result = client.Do(kGet);

    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result->status, status);
    EXPECT_EQ(result->body, R"({"Code":"X"})");
    EXPECT_EQ(fake.requests().size(), 2u);
    EXPECT_EQ(recorder.waits.size(), 1u);
    EXPECT_EQ(log.str(),
              "2024/03/05 07:08:09.123456 ERROR http-client GET http://ecs.example.com/: Connection "
              "refused, Attempt 1\n");
  }
}

TEST(RetryingClient, ResponseThatBrokeOffIsAnErrorWithoutRetry) {
  testing::FakeTransport fake;
  Response broken{200, {}, "{\"Ins", Error::Plain("GET http://ecs.example.com/: transfer closed")};
  fake.Reply(broken);
  Recorder recorder;
  std::ostringstream log;
  RetryingClient client(fake, log, recorder.world);

  Result<Response> result = client.Do(kGet);

  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().text, "GET http://ecs.example.com/: transfer closed");
  EXPECT_EQ(fake.requests().size(), 1u);
  EXPECT_EQ(log.str(), "");
  EXPECT_TRUE(recorder.waits.empty());
}

TEST(RetryingClient, RequestThatCannotBeBuiltFailsAtOnce) {
  const Request cases[] = {
      {"GET", "://ecs.example.com?AccessKeyId=AK&Signature=s", {}, ""},
      {"POST", "https://ecs.example.com/", {{"X-A", "a\r\nb"}}, "x"},
  };
  for (const Request& request : cases) {
    SCOPED_TRACE(request.url);
    testing::FakeTransport fake;
    Recorder recorder;
    std::ostringstream log;
    RetryingClient client(fake, log, recorder.world);

    Result<Response> result = client.Do(request);

    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().text.find("AccessKeyId"), std::string::npos);
    EXPECT_TRUE(fake.requests().empty());
    EXPECT_EQ(log.str(), "");
    EXPECT_TRUE(recorder.waits.empty());
  }
}

TEST(FakeTransport, ReportsUnusedStubsAndUnansweredRequests) {
  EXPECT_NONFATAL_FAILURE(
      {
        testing::FakeTransport fake;
        fake.Reply(200, "{}", {"POST", "https://a.example/"});
      },
      "HTTP stub never used: POST https://a.example/*");
  EXPECT_NONFATAL_FAILURE(
      {
        testing::FakeTransport fake;
        fake.Reply(200, "{}", {"POST", ""});
        Result<Response> r = fake.Send(Request{"GET", "https://a.example/", {}, ""});
        EXPECT_FALSE(r.ok());
        (void)fake.Send(Request{"POST", "https://a.example/", {}, ""});
      },
      "HTTP request with no stub: GET https://a.example/");
}

}  // namespace
}  // namespace tarvo::http
