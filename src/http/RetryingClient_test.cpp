/*
 * Tests RetryingClient against a scripted FakeTransport and a fake World whose clock, sleeps and
 * random draws are controlled and recorded, so that log lines, attempt counts and each wait can be
 * compared exactly. Cases cover failures with no response, refused and server-error replies under
 * both values of safeToRepeat, and Retry-After in seconds and as a date. They also cover the
 * deadline, what the transport says of a failure, requests that cannot be built and a fresh
 * request per attempt. The last test checks that the fake itself reports stubs never used and
 * requests it has no stub for.
 */
#include "http/RetryingClient.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "testing/FakeTransport.h"
#include "testing/World.h"

namespace tarvo::http {
namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;

// The fake world with a clock that advances one second and one microsecond
// per reading and stands still while the code sleeps, and "random" numbers
// at fraction of their bound (0 unless set).
struct Recorder {
  testing::FakeWorld fake;
  World& world = fake.world();
  // Each wait the client passed to sleep, in order.
  const std::vector<nanoseconds>& waits = fake.sleeps;
  // Each bound the client passed to random, in order, showing the half-wait or window the jitter
  // was drawn over.
  const std::vector<std::int64_t>& bounds = fake.randomBounds;
  double& fraction = fake.randomFraction;
  // Clock readings so far: reading n gives 07:08:(8+n) with 123455+n microseconds, so the first
  // log line is stamped 07:08:09.123456.
  int readings = 0;

  Recorder() {
    // No jitter by default, so waits take their floor values unless a test sets a fraction.
    fraction = 0;
    world.now = [this] {
      ++readings;
      return testing::Utc(2024, 3, 5, 7, 8, 8 + readings, 123455 + readings);
    };
  }
};

// The Signature in the query shows that texts drop the query; the header checks that each attempt
// sends its headers as given.
const Request kGet{"GET", "http://ecs.example.com/?Action=X&Signature=abc", {{"Flow-Source", "sdk-cli"}}, ""};

TEST(RetryingClient, ThreeFailuresLogThreeLinesAndReturnTheLastError) {
  testing::FakeTransport fake;
  fake.Fail("GET http://ecs.example.com/: Could not resolve host: ecs.example.com")
      .Fail("GET http://ecs.example.com/: Connection reset by peer")
      .Fail("GET http://ecs.example.com/: Failed to connect");
  Recorder recorder;
  std::ostringstream log;
  // Default policy of three attempts, not safe to repeat and no deadline. Without a deadline only
  // log lines read the clock, so the stamps run 09, 10, 11.
  RetryingClient client(fake, log, recorder.world);

  Result<Response> result = client.Do(kGet);

  ASSERT_FALSE(result.ok());
  // The last attempt's error comes back as the transport gave it, with no text added.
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
  // With fraction 0.5: before attempt 2, c is 50 ms and r 25 ms, and 75 ms is lifted to the 100 ms
  // floor; before attempt 3, c is 100 ms and r 50 ms, giving 150 ms. With fraction 1, r is its
  // bound less 1 ns.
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
  // The default policy retries none of these: 400 with Code X is not throttling, and 500 and 503
  // are server errors on a call not safe to repeat.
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
    // One wait, after the connection failure; the reply itself is not logged.
    EXPECT_EQ(recorder.waits.size(), 1u);
    EXPECT_EQ(log.str(),
              "2024/03/05 07:08:09.123456 ERROR http-client GET http://ecs.example.com/: Connection "
              "refused, Attempt 1\n");
  }
}

TEST(RetryingClient, ResponseThatBrokeOffIsAnErrorWithoutRetry) {
  testing::FakeTransport fake;
  // Status 200 and a partial body with failure set: the error wins over the status.
  Response broken{200, {}, "{\"Ins", Error::Plain("GET http://ecs.example.com/: transfer closed")};
  fake.Reply(broken);
  Recorder recorder;
  std::ostringstream log;
  RetryingClient client(fake, log, recorder.world);

  Result<Response> result = client.Do(kGet);

  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().text, "GET http://ecs.example.com/: transfer closed");
  EXPECT_EQ(fake.requests().size(), 1u);
  // No log line and no wait: a response that began to arrive is never retried.
  EXPECT_EQ(log.str(), "");
  EXPECT_TRUE(recorder.waits.empty());
}

TEST(RetryingClient, RequestThatCannotBeBuiltFailsAtOnce) {
  // The first URL has no scheme, so ParseUrl rejects it; the second has CR LF in a header value,
  // which ValidateRequest rejects.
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
    // The AccessKeyId sits in the query, which no error text may contain.
    EXPECT_EQ(result.error().text.find("AccessKeyId"), std::string::npos);
    EXPECT_TRUE(fake.requests().empty());
    EXPECT_EQ(log.str(), "");
    EXPECT_TRUE(recorder.waits.empty());
  }
}

Response reply(int status, std::string body, std::vector<Header> headers = {}) {
  // A complete reply: failure is empty, so the client goes on to classify it.
  return Response{status, std::move(headers), std::move(body), std::nullopt};
}

// Which replies get another attempt: throttling always, since the provider
// did not act; server errors only when the call is safe to repeat.
TEST(RetryingClient, WhichRepliesAreRetried) {
  struct Case {
    int status;
    const char* body;
    bool safe;
    int attempts;        // of three, every one answered alike
    const char* logged;  // what the log lines name after the URL
  };
  // Notable rows: bare "Throttling." and "ThrottlingUser" miss the prefix entry, and 503 with
  // Throttling.User is retried though not safe, since throttling is checked first. Status 200 is
  // never retried whatever its Code, 501 is outside the server-error list, and a numeric Code of 7
  // puts no code in the log.
  const Case cases[] = {
      {429, "", false, 3, "HTTP status 429"},
      {429, R"({"Code":"Anything"})", false, 3, "HTTP status 429 (Anything)"},
      {400, R"({"Code":"Throttling"})", false, 3, "HTTP status 400 (Throttling)"},
      {400, R"({"Code":"Throttling.User"})", false, 3, "HTTP status 400 (Throttling.User)"},
      {503, R"({"Code":"Throttling.User"})", false, 3, "HTTP status 503 (Throttling.User)"},
      {400, R"({"Code":"RequestLimitExceeded"})", false, 3, "HTTP status 400 (RequestLimitExceeded)"},
      {500, R"({"Code":"ServiceUnavailable"})", false, 3, "HTTP status 500 (ServiceUnavailable)"},
      {400, R"({"Code":"Throttling."})", false, 1, ""},
      {400, R"({"Code":"ThrottlingUser"})", false, 1, ""},
      {400, R"({"Code":"InvalidParameter"})", true, 1, ""},
      {403, R"({"Code":"Forbidden"})", true, 1, ""},
      {200, R"({"Code":"Throttling"})", true, 1, ""},
      {501, "", true, 1, ""},
      {500, R"({"Code":"InternalError"})", false, 1, ""},
      {503, "<html></html>", false, 1, ""},
      {500, R"({"Code":"InternalError"})", true, 3, "HTTP status 500 (InternalError)"},
      {502, "<html></html>", true, 3, "HTTP status 502"},
      {503, "", true, 3, "HTTP status 503"},
      {504, R"({"Code":7})", true, 3, "HTTP status 504"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + " " + c.body + (c.safe ? " safe" : " not safe"));
    testing::FakeTransport fake;
    // As many replies as attempts expected, so an extra attempt would find no stub and a missing
    // one would leave a stub unused; the fake reports both, as the last test shows.
    for (int i = 0; i < c.attempts; ++i) fake.Reply(c.status, c.body);
    Recorder recorder;
    std::ostringstream log;
    RetryingClient client(fake, log, recorder.world, nullptr, RetryPolicy{3, c.safe, std::nullopt});

    Result<Response> result = client.Do(kGet);

    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result->status, c.status);
    EXPECT_EQ(fake.requests().size(), static_cast<size_t>(c.attempts));
    EXPECT_EQ(recorder.waits.size(), static_cast<size_t>(c.attempts - 1));
    if (c.attempts > 1) {
      const std::string text = log.str();
      // Every refused attempt logs a line, the last one too.
      EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), c.attempts);
      EXPECT_NE(
          log.str().find(std::string(" ERROR http-client GET http://ecs.example.com/: ") + c.logged + ", Attempt 1\n"),
          std::string::npos)
          << log.str();
      EXPECT_NE(log.str().find(", Attempt 3\n"), std::string::npos);
    } else {
      EXPECT_EQ(log.str(), "");
    }
  }
}

// After a refused reply: a random wait in [0, min(20 s, 1 s * 2^(n-1))]
// before attempt n+1, at least the reply's Retry-After (at most 60 s).
TEST(RetryingClient, BackoffAfterRefusedReplies) {
  struct Case {
    const char* name;
    double fraction;
    std::vector<Header> headers;
    std::vector<nanoseconds> waits;
  };
  // With fraction 0.5 the draws are half of 1, 2, 4, 8 and 16 s, then 10 s once the window reaches
  // 20 s. With Retry-After 3 the first three waits rise to 3 s, and from the fourth on the 4 s
  // draw is already more.
  const Case cases[] = {
      {"no jitter", 0.0, {}, std::vector<nanoseconds>(9, nanoseconds(0))},
      {"half the window",
       0.5,
       {},
       {milliseconds(500), milliseconds(1000), milliseconds(2000), milliseconds(4000), milliseconds(8000),
        milliseconds(10000), milliseconds(10000), milliseconds(10000), milliseconds(10000)}},
      {"the whole window, 20 s at most",
       1.0,
       {},
       {milliseconds(1000), milliseconds(2000), milliseconds(4000), milliseconds(8000), milliseconds(16000),
        milliseconds(20000), milliseconds(20000), milliseconds(20000), milliseconds(20000)}},
      {"Retry-After in seconds is the least wait",
       0.5,
       {{"Retry-After", "3"}},
       {milliseconds(3000), milliseconds(3000), milliseconds(3000), milliseconds(4000), milliseconds(8000),
        milliseconds(10000), milliseconds(10000), milliseconds(10000), milliseconds(10000)}},
      {"Retry-After is honoured up to 60 s",
       0.0,
       {{"retry-after", " 3600 "}},
       std::vector<nanoseconds>(9, std::chrono::seconds(60))},
      {"Retry-After beyond any number",
       0.0,
       {{"Retry-After", "99999999999999999999"}},
       std::vector<nanoseconds>(9, std::chrono::seconds(60))},
      {"an unreadable Retry-After is ignored",
       0.0,
       {{"Retry-After", "soon"}},
       std::vector<nanoseconds>(9, nanoseconds(0))},
      {"a negative Retry-After is ignored", 0.0, {{"Retry-After", "-5"}}, std::vector<nanoseconds>(9, nanoseconds(0))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FakeTransport fake;
    // Ten 429 replies for ten attempts, hence nine waits.
    for (int i = 0; i < 10; ++i) fake.Reply(reply(429, "", c.headers));
    Recorder recorder;
    recorder.fraction = c.fraction;
    std::ostringstream log;
    // Ten is the most attempts the constructor allows.
    RetryingClient client(fake, log, recorder.world, nullptr, RetryPolicy{10, false, std::nullopt});

    Result<Response> result = client.Do(kGet);

    ASSERT_TRUE(result.ok());
    EXPECT_EQ(result->status, 429);
    EXPECT_EQ(recorder.waits, c.waits);
    // The jitter is drawn in milliseconds over the whole window, ends included.
    EXPECT_EQ(recorder.bounds, (std::vector<std::int64_t>{1001, 2001, 4001, 8001, 16001, 20001, 20001, 20001, 20001}));
  }
}

// An HTTP date names the moment from which to try again; the recorder's
// clock reads 07:08:09 + one second per reading.
TEST(RetryingClient, RetryAfterAsAnHttpDate) {
  const auto now = testing::Utc(2024, 3, 5, 7, 8, 9);
  struct Case {
    const char* value;
    std::optional<nanoseconds> wait;
  };
  // now is fixed here, so each wait is the date less 07:08:09. "" fails both the digit test and
  // the date length, while "12" is read as seconds.
  const Case cases[] = {
      {"Tue, 05 Mar 2024 07:08:39 GMT", std::chrono::seconds(30)},
      {"Tue, 05 Mar 2024 07:08:09 GMT", nanoseconds(0)},
      {"Tue, 05 Mar 2024 07:00:00 GMT", nanoseconds(0)},  // past: no wait of its own
      {"Tue, 05 Mar 2024 08:08:09 GMT", std::chrono::hours(1)},
      {"Tue, 05 Mar 2024 07:08:39 UTC", std::nullopt},
      {"Tue, 31 Feb 2024 07:08:39 GMT", std::nullopt},
      {"Tuesday, 05-Mar-24 07:08:39 GMT", std::nullopt},
      {"", std::nullopt},
      {"12", std::chrono::seconds(12)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(RetryAfter(reply(429, "", {{"Retry-After", c.value}}), now), c.wait);
  }
  // No Retry-After header at all gives nothing.
  EXPECT_EQ(RetryAfter(reply(429, ""), now), std::nullopt);
}

// Each attempt makes its request anew, so that its signature is fresh.
TEST(RetryingClient, EveryAttemptGetsANewRequest) {
  testing::FakeTransport fake;
  // A connection failure, then a throttled reply, then success: the maker runs once per attempt
  // whichever way the attempt before it failed.
  fake.Fail("connection refused").Reply(429, "").Reply(200, "{}");
  Recorder recorder;
  std::ostringstream log;
  RetryingClient client(fake, log, recorder.world);
  int made = 0;

  Result<Response> result = client.Do([&made]() -> Result<Request> {
    ++made;
    return Request{"GET", "http://ecs.example.com/?Signature=" + std::to_string(made), {}, ""};
  });

  ASSERT_TRUE(result.ok());
  ASSERT_EQ(fake.requests().size(), 3u);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(fake.requests()[i].url, "http://ecs.example.com/?Signature=" + std::to_string(i + 1));
}

// A wait that would end past the deadline is not begun: the last outcome stands.
TEST(RetryingClient, DeadlineBoundsTheRetries) {
  struct Case {
    const char* name;
    int deadlineSeconds;  // from the first clock reading, 07:08:09
    size_t attempts;
  };
  // Each attempt reads the clock for its log line and again for the deadline
  // check; a full-window wait of 1 s, then 2 s.
  const Case cases[] = {
      {"no room for any wait", 1, 1},
      {"room for the first wait only", 5, 2},
      {"room for both", 60, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FakeTransport fake;
    // 503 with ServiceUnavailable counts as throttled, so it is retried although the call is not
    // safe to repeat; the stubs match the attempts each deadline allows.
    for (size_t i = 0; i < c.attempts; ++i) fake.Reply(503, R"({"Code":"ServiceUnavailable"})");
    Recorder recorder;
    // Full-window draws: 1 s before attempt 2, 2 s before attempt 3.
    recorder.fraction = 1.0;
    std::ostringstream log;
    const auto deadline = testing::Utc(2024, 3, 5, 7, 8, 9 + c.deadlineSeconds);
    RetryingClient client(fake, log, recorder.world, nullptr, RetryPolicy{3, false, deadline});

    Result<Response> result = client.Do(kGet);

    ASSERT_TRUE(result.ok());
    // When the deadline stops the retries, the last refused reply is returned rather than an
    // error.
    EXPECT_EQ(result->status, 503);
    EXPECT_EQ(fake.requests().size(), c.attempts);
  }
}

// A failure no attempt can mend ends the call at once; a request that may
// have reached the server, when the call is not safe to repeat, ends with a
// warning that it may have been carried out.
TEST(RetryingClient, WhatTheTransportSaysOfAFailure) {
  const std::string warning =
      " (the request may have reached the server, so the action may have been carried out: check before "
      "running it again)";
  struct Case {
    const char* name;
    FailureKind kind;
    bool safe;
    size_t attempts;
    std::string error;
  };
  // kFinal stops after one attempt even when the call is safe, and kNotSent is retried but never
  // warned about. Only kMaybeSent on a call not safe to repeat gets the warning.
  const Case cases[] = {
      {"final", FailureKind::kFinal, false, 1, "x"},
      {"final, safe", FailureKind::kFinal, true, 1, "x"},
      {"not sent", FailureKind::kNotSent, false, 3, "x"},
      {"maybe sent, safe to repeat", FailureKind::kMaybeSent, true, 3, "x"},
      {"maybe sent, not safe to repeat", FailureKind::kMaybeSent, false, 3, "x" + warning},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FakeTransport fake;
    for (size_t i = 0; i < c.attempts; ++i) fake.Fail("x", c.kind);
    Recorder recorder;
    std::ostringstream log;
    RetryingClient client(fake, log, recorder.world, nullptr, RetryPolicy{3, c.safe, std::nullopt});

    Result<Response> result = client.Do(kGet);

    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().text, c.error);
    EXPECT_EQ(fake.requests().size(), c.attempts);
    const std::string text = log.str();
    // Each failed attempt logs one line, the one that ends the call included.
    EXPECT_EQ(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')), c.attempts);
  }
}

TEST(FakeTransport, ReportsUnusedStubsAndUnansweredRequests) {
  // EXPECT_NONFATAL_FAILURE passes only if the block raises exactly one nonfatal failure whose
  // message holds the text; here the unused stub is reported by the end of the block.
  EXPECT_NONFATAL_FAILURE(
      {
        testing::FakeTransport fake;
        fake.Reply(200, "{}", {"POST", "https://a.example/"});
      },
      "HTTP stub never used: POST https://a.example/*");
  // The GET finds no stub and fails, and the POST then uses up the stub with the empty URL, so the
  // unanswered GET is the only failure.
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
