/*
 * Tests the credential helpers and CredentialSource against a fake world and a scripted fake
 * transport: time parsing and formatting, JSON credential parsing, and the metadata, Process and
 * static modes. They also check how fetched credentials are reused within a run, cached across
 * runs by metadata address, and fetched again near expiry. Each test builds its sources from a
 * Fixture whose transport factory wraps one shared FakeTransport, so requests from every transport
 * land in one list and every Configure call is recorded.
 */
#include "openapi/Credentials.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/Files.h"
#include "testing/FakeTransport.h"
#include "testing/MapReader.h"
#include "testing/World.h"

namespace tarvo::openapi {
namespace {

using std::chrono::system_clock;

TEST(Credentials, ParseRfc3339) {
  struct Case {
    std::string text;
    std::optional<system_clock::time_point> want;
  };
  // Only the Z-suffixed UTC form parses; a missing Z, a space separator, an offset, month 13 and
  // the empty string all give nothing.
  const Case cases[] = {
      {"2024-03-05T07:08:09Z", testing::Utc(2024, 3, 5, 7, 8, 9)},
      {"2024-12-31T23:59:59Z", testing::Utc(2024, 12, 31, 23, 59, 59)},
      {"2024-03-05T07:08:09", std::nullopt},
      {"2024-03-05 07:08:09Z", std::nullopt},
      {"2024-03-05T07:08:09+08:00", std::nullopt},
      {"2024-13-05T07:08:09Z", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseRfc3339(c.text), c.want) << c.text;
    // Valid cases must also round-trip: formatting the parsed time gives back the exact input
    // text.
    if (c.want) {
      EXPECT_EQ(FormatRfc3339(*c.want), c.text);
    }
  }
}

TEST(Credentials, FromJson) {
  struct Case {
    std::string text;
    std::string error;  // "" for success
  };
  // Each error is prefixed with the what argument ("cmd"); a key id without a secret, non-object
  // JSON, non-JSON text and an unparsable Expiration all fail.
  const Case cases[] = {
      {R"({"AccessKeyId":"i","AccessKeySecret":"s"})", ""},
      {R"({"AccessKeyId":"i","AccessKeySecret":"s","SecurityToken":"t","Expiration":"2024-03-05T07:08:09Z"})", ""},
      {R"({"AccessKeyId":"i"})", "cmd: the output has no AccessKeyId and AccessKeySecret"},
      {R"([1])", "cmd: the output is not a JSON object"},
      {"hello", "cmd: the output is not a JSON object"},
      {R"({"AccessKeyId":"i","AccessKeySecret":"s","Expiration":"soon"})",
       "cmd: Expiration \"soon\" is not RFC 3339 UTC"},
  };
  for (const Case& c : cases) {
    Result<Credentials> got = CredentialsFromJson(c.text, "cmd");
    EXPECT_EQ(got.ok() ? "" : got.error().text, c.error) << c.text;
  }
}

// Records the settings each transport is given before its one send.
class RecordingTransport : public http::HttpTransport {
 public:
  RecordingTransport(testing::FakeTransport& inner, std::vector<http::TransportSettings>& seen)
      : inner_(inner), seen_(seen) {}
  // Settings are recorded but not forwarded, so inner_ never receives a Configure; only Send
  // reaches it.
  void Configure(const http::TransportSettings& settings) override { seen_.push_back(settings); }
  Result<http::Response> Send(const http::Request& request) override { return inner_.Send(request); }

 private:
  testing::FakeTransport& inner_;
  std::vector<http::TransportSettings>& seen_;
};

struct Fixture {
  testing::FakeWorld fake;
  testing::FakeTransport transport;
  std::vector<http::TransportSettings> settings;
  // A repository with no products; these tests exercise only the credential modes.
  catalogue::Repository repo =
      catalogue::LoadRepository(testing::NewMapReader({{"products.json", R"({"products": []})"}}));

  // Every transport the source asks for shares transport and settings, so f.transport.requests()
  // counts requests across transports and sources, and f.settings gets one entry per Configure.
  CredentialSource source() {
    return CredentialSource(
        fake.world(), [this] { return std::make_unique<RecordingTransport>(transport, settings); }, repo,
        fake.world().getenv);
  }
};

// The credentials answer used by the metadata tests; its secret "sec" and token "tok" are what
// Secrets() must report afterwards.
const char* kRoleCredentials =
    R"({"Code":"Success","AccessKeyId":"STS.A","AccessKeySecret":"sec","SecurityToken":"tok",)"
    R"("Expiration":"2024-03-05T08:08:09Z"})";

// The metadata service is asked directly, briefly and once, at the address
// the variable names (a test never uses the default one).
TEST(Credentials, MetadataListsTheRoleThenGivesItsCredentials) {
  Fixture f;
  f.fake.env["TARVO_METADATA_ENDPOINT"] = "127.0.0.1:9";
  const std::string base = "http://127.0.0.1:9/latest/meta-data/tolm/security-credentials/";
  // The listing answers one role name with a trailing newline; the second reply answers the URL
  // built from that name.
  f.transport.Reply(200, "vm-role\n", {"GET", base}).Reply(200, kRoleCredentials, {"GET", base + "vm-role"});
  CallProfile profile;
  profile.Name = "vm";
  profile.Mode = "GuxTolmRole";
  CredentialSource source = f.source();
  Result<Credentials> got = source.Get(profile);
  ASSERT_TRUE(got.ok()) << got.error().text;
  EXPECT_EQ(got->AccessKeyId, "STS.A");
  EXPECT_EQ(got->SecurityToken, "tok");
  ASSERT_EQ(f.transport.requests().size(), 2u);
  EXPECT_EQ(f.transport.requests()[1].url, base + "vm-role");
  // Two Configure calls are recorded for the two requests, each direct, with a 1000 ms connect and
  // 2000 ms read time-out.
  ASSERT_EQ(f.settings.size(), 2u);
  for (const http::TransportSettings& s : f.settings) {
    EXPECT_TRUE(s.direct);
    EXPECT_EQ(s.connectTimeout, std::chrono::milliseconds(1000));
    EXPECT_EQ(s.readTimeout, std::chrono::milliseconds(2000));
  }
  EXPECT_EQ(source.Secrets(), (std::vector<std::string>{"sec", "tok"}));

  // Reused within the run, and by the next run through the cache.
  ASSERT_TRUE(source.Get(profile).ok());
  // A new source stands for the next run: it holds nothing, so the secret must come from the file
  // cache, and the request count stays at 2.
  CredentialSource next = f.source();
  Result<Credentials> cached = next.Get(profile);
  ASSERT_TRUE(cached.ok());
  EXPECT_EQ(cached->AccessKeySecret, "sec");
  EXPECT_EQ(f.transport.requests().size(), 2u);

  // Fetched again once fewer than 5 minutes are left.
  f.fake.clock += std::chrono::minutes(56);
  f.transport.Reply(200, kRoleCredentials, {"GET", base + "vm-role"});
  // Clearing the role name makes the source list the roles again, so the refetch takes two
  // requests and the count goes from 2 to 4.
  profile.GuxTolmRole = "";
  f.transport.Reply(200, "vm-role\n", {"GET", base});
  ASSERT_TRUE(source.Get(profile).ok());
  EXPECT_EQ(f.transport.requests().size(), 4u);
}

// Credentials cached from one metadata service are not taken for another's.
TEST(Credentials, CacheEntriesBelongToTheServiceThatIssuedThem) {
  Fixture f;
  CallProfile profile;
  profile.Name = "vm";
  profile.Mode = "GuxTolmRole";
  profile.GuxTolmRole = "vm-role";
  for (const char* address : {"127.0.0.1:9", "127.0.0.1:10", "127.0.0.1:9"}) {
    SCOPED_TRACE(address);
    f.fake.env["TARVO_METADATA_ENDPOINT"] = address;
    const std::string url = std::string("http://") + address + "/latest/meta-data/tolm/security-credentials/vm-role";
    const size_t before = f.transport.requests().size();
    // Replies are scripted only for :10 and for the first run; the third run, back at :9, has no
    // reply to get, so its success shows it used :9's cache entry rather than :10's newer one.
    if (std::string(address) == "127.0.0.1:10") f.transport.Reply(200, kRoleCredentials, {"GET", url});
    if (before == 0) f.transport.Reply(200, kRoleCredentials, {"GET", url});
    CredentialSource source = f.source();
    ASSERT_TRUE(source.Get(profile).ok());
  }
  // One fetch per address; the first address's entry served the third run.
  EXPECT_EQ(f.transport.requests().size(), 2u);
}

TEST(Credentials, MetadataErrorsNameTheAddress) {
  struct Case {
    std::string endpoint;
    std::string list;  // the listing's body; "" when the service does not answer
    std::string want;
  };
  // With no TARVO_METADATA_ENDPOINT the message names kMetadataAddress and how to change it; with
  // one set, it names the variable. A listing of "\n" counts as zero roles, and both zero and two
  // roles ask for an explicit role.
  const Case cases[] = {
      {"", "",
       "the instance metadata service at 169.254.42.42:80 (set TARVO_METADATA_ENDPOINT to <host:port> to use "
       "another) did not answer: timed out"},
      {"127.0.0.1:9", "",
       "the instance metadata service at 127.0.0.1:9 (from TARVO_METADATA_ENDPOINT) did not "
       "answer: timed out"},
      {"127.0.0.1:9", "a\nb\n",
       "the instance lists 2 roles: name one with `tarvo configure set --gux-tolm-role <role>`"},
      {"127.0.0.1:9", "\n", "the instance lists 0 roles: name one with `tarvo configure set --gux-tolm-role <role>`"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.endpoint + "/" + c.list);
    Fixture f;
    if (!c.endpoint.empty()) f.fake.env["TARVO_METADATA_ENDPOINT"] = c.endpoint;
    // The fake answers in place of the default address: nothing is contacted.
    if (c.list.empty()) {
      // The transport fails with this text, which the message appends after "did not answer:".
      f.transport.Fail("timed out");
    } else {
      f.transport.Reply(200, c.list);
    }
    CallProfile profile;
    // No GuxTolmRole is set, so the source must list the roles first.
    profile.Mode = "GuxTolmRole";
    Result<Credentials> got = f.source().Get(profile);
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error().text, c.want);
  }
}

TEST(Credentials, ProcessOutcomes) {
  struct Case {
    std::string command;
    std::string error;  // "" for success
  };
  // A nonzero exit reports the status followed by the command's stderr; the "read 1" means its
  // read hit end of input. Death by signal and non-JSON output on status 0 are reported
  // separately, with the command quoted.
  const Case cases[] = {
      {R"(printf '{"AccessKeyId":"i","AccessKeySecret":"s"}')", ""},
      {"read x; echo \"read $?\" >&2; exit 4",
       "process_command \"read x; echo \\\"read $?\\\" >&2; exit 4\" exited "
       "with status 4: read 1"},
      {"kill -9 $$", "process_command \"kill -9 $$\" was killed by signal 9"},
      {"printf 'not json'", "process_command \"printf 'not json'\": the output is not a JSON object (status 0)"},
  };
  for (const Case& c : cases) {
    Fixture f;
    CallProfile profile;
    profile.Mode = "Process";
    profile.ProcessCommand = c.command;
    Result<Credentials> got = f.source().Get(profile);
    EXPECT_EQ(got.ok() ? "" : got.error().text, c.error) << c.command;
  }
}

TEST(Credentials, StaticModesNeverFetchNorCache) {
  Fixture f;
  CallProfile profile;
  profile.Name = "p";
  profile.AccessKeyId = "i";
  profile.AccessKeySecret = "s";
  profile.StsToken = "t";
  // The same profile goes through the three static modes, the empty mode included; only StsToken
  // passes its token on.
  for (const std::string mode : {"", "AK", "StsToken"}) {
    profile.Mode = mode;
    Result<Credentials> got = f.source().Get(profile);
    ASSERT_TRUE(got.ok());
    EXPECT_EQ(got->SecurityToken, mode == "StsToken" ? "t" : "");
  }
  // No cache directory exists under the fake home afterwards, so the static modes wrote nothing to
  // disk.
  EXPECT_FALSE(ReadFile(f.fake.home.path() + "/.tarvo/cache").ok());
}

}  // namespace
}  // namespace tarvo::openapi
