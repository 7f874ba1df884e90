// API calls through the root command, as a user runs them: a small fixture
// catalogue, a fixed clock and a recording transport, so that signatures,
// dumps and log lines are exact strings. The expected signatures were
// computed apart from this code.

#include "openapi/Commando.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <chrono>
#include <map>
#include <set>
#include <sstream>

#include "app/RootCommand.h"
#include "config/Configuration.h"
#include "testing/FakeTransport.h"
#include "testing/MapReader.h"
#include "testing/World.h"

namespace tarvo::openapi {
namespace {

using std::chrono::milliseconds;
using std::chrono::nanoseconds;

const char* const kProducts = R"({"products": [
  {"code": "widget", "name": {"en": "Widget", "zh": "Widget"}, "domain": "widget.api.example.test",
   "api_style": "rpc",
   "apis": ["DescribeWidgets", "CreateWidget", "PostWidget", "PutWidget", "NoMethod", "ListWidgets",
            "UploadWidget", "DeleteWidget", "ReadWidgets", "MakeWidget", "MintWidget"]},
  {"code": "Gizmo", "name": {"en": "Gizmo", "zh": "Gizmo"}, "domain": "", "api_style": "rpc",
   "apis": ["ListGizmos"]}
]})";

std::string api(const std::string& name, const std::string& method, const std::string& contentType,
                const std::string& parameters = "") {
  return R"({"name": ")" + name + R"(", "version": "2024-01-01", "method": ")" + method +
         R"(", "contentType": ")" + contentType + R"(", "protocol": "HTTP|HTTPS", "pathPattern": "/",
            "parameters": [)" + parameters + "]}";
}

std::string param(const std::string& name, const std::string& type, int required) {
  return R"({"name": ")" + name + R"(", "type": ")" + type + R"(", "required": )" + std::to_string(required) +
         R"(, "position": "Query", "children": null})";
}

std::shared_ptr<const catalogue::Reader> fixtureCatalogue() {
  const std::string form = "form/x-www-form-urlencode";
  return testing::NewMapReader({
      {"products.json", kProducts},
      {"widget/DescribeWidgets.json",
       api("DescribeWidgets", "GET|POST", form,
           param("WidgetId", "string", 1) + "," + param("WidgetFilter", "Filter", 1) + "," + param("Tags", "Array", 1) +
               "," + param("RegionId", "string", 1) + "," + param("Marker", "string", 2))},
      {"widget/CreateWidget.json", api("CreateWidget", "POST", form, param("Name", "string", 1))},
      {"widget/PostWidget.json", api("PostWidget", "post", "Application/JSON", param("Name", "string", 1))},
      {"widget/PutWidget.json", api("PutWidget", "PUT", form, param("WidgetId", "string", 1))},
      {"widget/NoMethod.json", api("NoMethod", "", form)},
      {"widget/ListWidgets.json", api("ListWidgets", "GET", "")},
      {"widget/UploadWidget.json", api("UploadWidget", "POST|GET", form, param("Policy", "string", 1))},
      // Tags is supplied by its Array twin further down; Labels needs its flag.
      {"widget/DeleteWidget.json",
       api("DeleteWidget", "GET", form,
           param("Tags", "string", 1) + "," + param("Labels", "string", 1) + "," + param("Tags", "Array", 0))},
      {"gizmo/ListGizmos.json", api("ListGizmos", "GET", form)},
      // A declared read, and two creating APIs that take an idempotency token.
      {"widget/ReadWidgets.json",
       R"({"name": "ReadWidgets", "version": "2024-01-01", "method": "GET", "parameters": null, "readOnly": true})"},
      {"widget/MakeWidget.json", api("MakeWidget", "POST", form, param("ClientToken", "string", 0))},
      {"widget/MintWidget.json", api("MintWidget", "POST", "application/json", param("ClientToken", "string", 0))},
  });
}

// The one transport of a call, handed out by the root command's transport factory.
class Forward : public http::HttpTransport {
 public:
  explicit Forward(http::HttpTransport& to) : to_(to) {}
  Status Prepare(const http::Request& r) override { return to_.Prepare(r); }
  Result<http::Response> Send(const http::Request& r) override { return to_.Send(r); }
  http::FailureKind LastFailure() const override { return to_.LastFailure(); }

 private:
  http::HttpTransport& to_;
};

// 2024-03-05T07:08:09.123456Z, 15:08:09 in the local time of these tests.
std::chrono::system_clock::time_point fixedNow() { return testing::Utc(2024, 3, 5, 7, 8, 9, 123456); }

struct Outcome {
  std::string out, err;
  int status;
};

// The root command as the entry point builds it, in a fake world whose
// configuration file holds profile (or, with unknownProfile, names a
// current profile it lacks).
struct Harness {
  testing::FakeTransport fake;
  CallProfile profile = [] {
    CallProfile p;
    p.Name = "default";
    p.RegionId = "qb-north-1";
    p.AccessKeyId = "KEYID";
    p.AccessKeySecret = "secret";
    p.Language = "en";
    p.Protocol = "https";
    return p;
  }();
  bool unknownProfile = false;
  std::vector<nanoseconds> waits;
  std::map<std::string, std::string> env;
  // Seconds the clock moves on at each reading; 0: it stands still.
  int tick = 0;

  Outcome run(const cli::Args& args) {
    testing::FakeWorld fakeWorld;
    // Log lines are in local time: one that is not UTC shows it.
    fakeWorld.utcOffset = std::chrono::hours(8);
    World& world = fakeWorld.world();
    for (const auto& [name, value] : env) fakeWorld.env[name] = value;
    world.now = fixedNow;
    if (tick > 0)
      world.now = [this, readings = 0]() mutable { return fixedNow() + std::chrono::seconds(tick * readings++); };
    world.sleep = [this](nanoseconds d) { waits.push_back(d); };
    writeConfiguration(world);
    Result<app::RootCommand> root = app::NewRootCommand(world, app::Catalogue{fixtureCatalogue(), nullptr},
                                                        [this] { return std::make_unique<Forward>(fake); });
    if (!root.ok()) return Outcome{"", root.error().text, -1};
    const int status = root->Execute(args);
    // The dump shares standard output with the reply.
    return Outcome{fakeWorld.out.str(), fakeWorld.err.str(), status};
  }

  void writeConfiguration(const World& world) const {
    config::Configuration file;
    file.CurrentProfile = unknownProfile ? "nope" : profile.Name;
    file.PutProfile(profile);
    ASSERT_TRUE(config::SaveConfiguration(world, file).ok());
  }
};

std::vector<http::Header> headers(std::initializer_list<http::Header> list) { return list; }

const char* const kOkReply = R"({"ok":true})";
const char* const kOkPrinted = "{\n\t\"ok\": true\n}\n";

TEST(ApiCall, WhatGoesOverTheWire) {
  struct Case {
    const char* name;
    cli::Args args;
    const char* method;
    const char* url;
    std::vector<http::Header> headers;
    const char* body;
  };
  const auto getHeaders = headers({{"Accept", "application/json"}, {"Flow-Source", "sdk-cli"}});
  const auto formHeaders = headers({{"Accept", "application/json"},
                                    {"Content-Type", "application/x-www-form-urlencoded"},
                                    {"Flow-Source", "sdk-cli"}});
  const Case cases[] = {
      {"signed GET; a flag without value is sent empty",
       {"widget", "DescribeWidgets", "--WidgetId", "w-1", "--Marker"},
       "GET",
       "https://widget.api.example.test?Accesskey=KEYID&Action=DescribeWidgets&Marker=&Region=qb-north-1&"
       "Service=widget&SignatureMethod=HMAC-SHA256&SignatureVersion=1.0&Timestamp=2024-03-05T07%3A08%3A09Z&"
       "Version=2024-01-01&WidgetId=w-1&Signature=e02665ac202bb90916f4b32d987bd4792dfe4933a05f8e483bfba76f94b73dba",
       getHeaders,
       ""},
      {"product code in any case; fixed parameters overridden by flags",
       {"WIDGET", "DescribeWidgets", "--WidgetId", "w-1", "--Version", "2000-01-01", "--Region", "r2",
        "--Timestamp", "2020-01-02T03:04:05Z"},
       "GET",
       "https://widget.api.example.test?Accesskey=KEYID&Action=DescribeWidgets&Region=r2&Service=widget&"
       "SignatureMethod=HMAC-SHA256&SignatureVersion=1.0&Timestamp=2020-01-02T03%3A04%3A05Z&Version=2000-01-01&"
       "WidgetId=w-1&Signature=771019a6f2e202b642faeab5114268052f6fe2e9f865cbc2761be384026abec6",
       getHeaders,
       ""},
      {"form POST: the same parameters in the query and, with the signature, in the body",
       {"widget", "CreateWidget", "--Name", "a b+c"},
       "POST",
       "https://widget.api.example.test?Accesskey=KEYID&Action=CreateWidget&Name=a%20b%2Bc&Region=qb-north-1&"
       "Service=widget&SignatureMethod=HMAC-SHA256&SignatureVersion=1.0&Timestamp=2024-03-05T07%3A08%3A09Z&"
       "Version=2024-01-01&Signature=55825aa11e7f57ae72a3d41184da76c70c8d0bea61825a66f89277b27a42f082",
       formHeaders,
       "Accesskey=KEYID&Action=CreateWidget&Name=a+b%2Bc&Region=qb-north-1&Service=widget&"
       "Signature=55825aa11e7f57ae72a3d41184da76c70c8d0bea61825a66f89277b27a42f082&SignatureMethod=HMAC-SHA256&"
       "SignatureVersion=1.0&Timestamp=2024-03-05T07%3A08%3A09Z&Version=2024-01-01"},
      {"JSON POST: only the rewritten body is sent, whatever other flags say",
       {"widget", "PostWidget", "--Name", "n-1", "--body",
        R"({"b":[2,{"z":1,"y":"<&>"}],"Action":"Other","a":12345678901234567891,"f":1.50})"},
       "POST",
       "https://widget.api.example.test",
       headers({{"Content-Type", "application/json"},
                {"Accept", "application/json"},
                {"X-Amz-Date", "20240305T070809Z"},
                {"Authorization",
                 "AWS4-HMAC-SHA256 Credential=KEYID/20240305/qb-north-1/widget/aws4_request, "
                 "SignedHeaders=accept;content-type;host;x-amz-date, "
                 "Signature=c70c201a5573ac867f12a88f1cd4d05ed30e19c9e1c95bd0f35d950f44414f68"},
                {"Flow-Source", "sdk-cli"}}),
       R"({"Action":"PostWidget","Version":"2024-01-01","a":12345678901234567891,"b":[2,{"y":"\u003c\u0026\u003e","z":1}],"f":1.5})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    h.fake.Reply(200, kOkReply);
    Outcome r = h.run(c.args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, kOkPrinted);
    ASSERT_EQ(h.fake.requests().size(), 1u);
    const http::Request& sent = h.fake.requests()[0];
    EXPECT_EQ(sent.method, c.method);
    EXPECT_EQ(sent.url, c.url);
    EXPECT_EQ(sent.headers, c.headers);
    EXPECT_EQ(sent.body, c.body);
  }
}

TEST(ApiCall, DryRunPrintsTheRequestAndSendsNothing) {
  struct Case {
    const char* name;
    cli::Args args;
    const char* out;
  };
  const Case cases[] = {
      {"signed GET",
       {"widget", "DescribeWidgets", "--WidgetId", "w-1", "--dryrun"},
       "Skip invoke in dry-run mode, request is:\n"
       "------------------------------------\n"
       "GET /?Accesskey=KEYID&Action=DescribeWidgets&Region=qb-north-1&Service=widget&SignatureMethod=HMAC-SHA256&"
       "SignatureVersion=1.0&Timestamp=2024-03-05T07%3A08%3A09Z&Version=2024-01-01&WidgetId=w-1&"
       "Signature=c955983b8f134fb7b9b41e2a59427536061eefdcf6e31894d5657d3b7a541158 HTTP/1.1\r\n"
       "Host: widget.api.example.test\r\n"
       "Content-Type: application/json\r\n"
       "Flow-Source: sdk-cli\r\n"
       "\r\n"
       "\n"
       "\n"},
      {"form POST: no body in the dump",
       {"--dryrun", "widget", "CreateWidget", "--Name", "a b+c"},
       "Skip invoke in dry-run mode, request is:\n"
       "------------------------------------\n"
       "POST /?Accesskey=KEYID&Action=CreateWidget&Name=a%20b%2Bc&Region=qb-north-1&Service=widget&"
       "SignatureMethod=HMAC-SHA256&SignatureVersion=1.0&Timestamp=2024-03-05T07%3A08%3A09Z&Version=2024-01-01&"
       "Signature=55825aa11e7f57ae72a3d41184da76c70c8d0bea61825a66f89277b27a42f082 HTTP/1.1\r\n"
       "Host: widget.api.example.test\r\n"
       "Content-Type: application/json\r\n"
       "Flow-Source: sdk-cli\r\n"
       "\r\n"
       "\n"
       "\n"},
      {"JSON POST: the signed headers, no Flow-Source, the body",
       {"widget", "PostWidget", "--dryrun", "--body",
        R"({"b":[2,{"z":1,"y":"<&>"}],"Action":"Other","a":12345678901234567891,"f":1.50})"},
       "Skip invoke in dry-run mode, request is:\n"
       "------------------------------------\n"
       "POST / HTTP/1.1\r\n"
       "Host: widget.api.example.test\r\n"
       "Accept: application/json\r\n"
       "Authorization: AWS4-HMAC-SHA256 Credential=KEYID/20240305/qb-north-1/widget/aws4_request, "
       "SignedHeaders=accept;content-type;host;x-amz-date, "
       "Signature=c70c201a5573ac867f12a88f1cd4d05ed30e19c9e1c95bd0f35d950f44414f68\r\n"
       "Content-Type: application/json\r\n"
       "X-Amz-Date: 20240305T070809Z\r\n"
       "\r\n"
       R"({"Action":"PostWidget","Version":"2024-01-01","a":12345678901234567891,"b":[2,{"y":"\u003c\u0026\u003e","z":1}],"f":1.5})"
       "\n"
       "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    Outcome r = h.run(c.args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, c.out);
    EXPECT_TRUE(h.fake.requests().empty());
  }
}

TEST(ApiCall, ReplyPrinting) {
  struct Case {
    const char* name;
    int status;
    const char* body;
    const char* out;
    const char* err;
    int exit;
  };
  const Case cases[] = {
      {"an error object is printed, then the status fails the command", 400, R"({"Code":"Bad","Message":"no"})",
       "{\n\t\"Code\": \"Bad\",\n\t\"Message\": \"no\"\n}\n", "ERROR: HTTP status 400\n", 1},
      {"a server error with an object", 503, R"({"Code":"Busy"})", "{\n\t\"Code\": \"Busy\"\n}\n",
       "ERROR: HTTP status 503\n", 1},
      {"a redirect status with an object is a success", 304, R"({"a":1})", "{\n\t\"a\": 1\n}\n", "", 0},
      {"the last success status", 299, R"({"a":1})", "{\n\t\"a\": 1\n}\n", "", 0},
      {"an error status whose body is no object keeps its message", 404, "[1]", "",
       "ERROR: HTTP status 404: the reply is not a JSON object\n", 1},
      {"keys sorted at every level, one tab per level, no HTML escaping", 200,
       R"({"b":1,"a":{"y":[1,2],"x":"<"}})",
       "{\n\t\"a\": {\n\t\t\"x\": \"<\",\n\t\t\"y\": [\n\t\t\t1,\n\t\t\t2\n\t\t]\n\t},\n\t\"b\": 1\n}\n", "", 0},
      {"numbers as doubles print them", 200,
       R"({"a":1e21,"b":0.000001,"c":0.0000001,"d":1.0,"e":1E2,"f":-0,"g":1.5e300})",
       "{\n\t\"a\": 1e+21,\n\t\"b\": 0.000001,\n\t\"c\": 1e-7,\n\t\"d\": 1,\n\t\"e\": 100,\n\t\"f\": -0,\n"
       "\t\"g\": 1.5e+300\n}\n",
       "", 0},
      {"an integer a double cannot hold keeps its digits", 200, R"({"id":12345678901234567891,"n":9007199254740993})",
       "{\n\t\"id\": 12345678901234567891,\n\t\"n\": 9007199254740993\n}\n", "", 0},
      {"a repeated key prints once, with its later value", 200, R"({"a":1,"a":2})", "{\n\t\"a\": 2\n}\n", "", 0},
      {"string escapes", 200, "{\"s\":\"q\\\"\\\\\\n\\t\\u0001\\u2028&>\"}",
       "{\n\t\"s\": \"q\\\"\\\\\\n\\t\\u0001\\u2028&>\"\n}\n", "", 0},
      {"empty containers", 200, R"({"a":{},"b":[]})", "{\n\t\"a\": {},\n\t\"b\": []\n}\n", "", 0},
      {"HTML with 200: one empty line", 200, "<html>hi</html>", "\n", "", 0},
      {"array with 200: one empty line", 200, "[1,2]", "\n", "", 0},
      {"empty body with 200", 200, "", "\n", "", 0},
      {"text after the object: not an object", 200, R"({"a":1} x)", "\n", "", 0},
      {"HTML with 502 is an error", 502, "<html>bad gateway</html>", "",
       "ERROR: HTTP status 502: the reply is not a JSON object\n", 1},
      {"empty body with 500 is an error", 500, "", "", "ERROR: HTTP status 500: the reply is not a JSON object\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    h.fake.Reply(c.status, c.body);
    Outcome r = h.run({"widget", "ListWidgets"});
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, c.exit);
  }
}

TEST(ApiCall, FailedAttemptsAreLoggedAndRetried) {
  const std::string line = "2024/03/05 15:08:09.123456 ERROR http-client connection refused, Attempt ";
  {
    SCOPED_TRACE("three failures: the last error is the call's");
    Harness h;
    h.fake.Fail("connection refused").Fail("connection refused").Fail("connection refused");
    Outcome r = h.run({"widget", "CreateWidget", "--Name", "n"});
    EXPECT_EQ(r.err, line + "1\n" + line + "2\n" + line + "3\nERROR: connection refused\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(h.waits, (std::vector<nanoseconds>{milliseconds(100), milliseconds(150)}));
    ASSERT_EQ(h.fake.requests().size(), 3u);
  }
  {
    SCOPED_TRACE("a reply on the third attempt");
    Harness h;
    h.fake.Fail("connection refused").Fail("connection refused").Reply(200, kOkReply);
    Outcome r = h.run({"widget", "ListWidgets"});
    EXPECT_EQ(r.err, line + "1\n" + line + "2\n");
    EXPECT_EQ(r.out, kOkPrinted);
    EXPECT_EQ(r.status, 0);
  }
  {
    SCOPED_TRACE("a connection that breaks after the headers: reported, not retried");
    Harness h;
    h.fake.Reply(http::Response{200, {}, "{\"a\":", Error::Plain("GET https://x/: connection reset")});
    Outcome r = h.run({"widget", "ListWidgets"});
    EXPECT_EQ(r.err, "ERROR: GET https://x/: connection reset\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(h.fake.requests().size(), 1u);
  }
  {
    SCOPED_TRACE("the call's error never shows the password of a URL");
    Harness h;
    h.fake.Reply(http::Response{200, {}, "", Error::Plain("GET https://x/: through http://ann:pw@proxy:3128: reset")});
    Outcome r = h.run({"widget", "ListWidgets"});
    EXPECT_EQ(r.err, "ERROR: GET https://x/: through http://ann:***@proxy:3128: reset\n");
    EXPECT_EQ(r.status, 1);
  }
}

// Which replies are tried again, for a read and for actions with and without
// an idempotency token.
TEST(ApiCall, RefusedRepliesAreRetriedWhereSafe) {
  struct Case {
    const char* name;
    cli::Args args;
    int status;
    const char* body;
    size_t attempts;  // of three, each answered alike
  };
  const Case cases[] = {
      {"a read after a 503", {"widget", "ReadWidgets"}, 503, "", 3},
      {"a read after a 500 with a code", {"widget", "ReadWidgets"}, 500, R"({"Code":"InternalError"})", 3},
      {"a read after a 400", {"widget", "ReadWidgets"}, 400, R"({"Code":"InvalidParameter"})", 1},
      {"an action without a token after a 503", {"widget", "CreateWidget", "--Name", "n"}, 503, "{}", 1},
      {"an action without a token when throttled", {"widget", "CreateWidget", "--Name", "n"}, 429, "{}", 3},
      {"an action with a filled-in token after a 502", {"widget", "MakeWidget"}, 502, "{}", 3},
      {"an action with the user's token after a 504", {"widget", "MakeWidget", "--ClientToken", "t"}, 504, "{}", 3},
      {"an action with an empty token after a 504", {"widget", "MakeWidget", "--ClientToken", ""}, 504, "{}", 1},
      {"a JSON action with a filled-in token after a 500", {"widget", "MintWidget", "--body", "{}"}, 500, "{}", 3},
      {"a JSON action with a null token after a 500",
       {"widget", "MintWidget", "--body", R"({"ClientToken":null})"},
       500,
       "{}",
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    for (size_t i = 0; i < c.attempts; ++i) h.fake.Reply(c.status, c.body);
    Outcome r = h.run(c.args);
    EXPECT_EQ(h.fake.requests().size(), c.attempts);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.ends_with("ERROR: HTTP status " + std::to_string(c.status) + "\n") ||
                r.err.ends_with("the reply is not a JSON object\n"))
        << r.err;
  }
}

// One token per command, the same on every attempt; none where the API
// takes none; the user's own is kept; the dry run shows it.
TEST(ApiCall, IdempotencyTokens) {
  const std::string token = "80808080-8080-4080-8080-808080808080";  // the fake world's random answers half its bound
  {
    SCOPED_TRACE("form: filled in, the same on each attempt");
    Harness h;
    h.fake.Fail("connection refused").Reply(429, "{}").Reply(200, kOkReply);
    Outcome r = h.run({"widget", "MakeWidget"});
    EXPECT_EQ(r.status, 0);
    ASSERT_EQ(h.fake.requests().size(), 3u);
    for (const http::Request& sent : h.fake.requests()) {
      EXPECT_NE(sent.url.find("&ClientToken=" + token + "&"), std::string::npos) << sent.url;
      EXPECT_NE(sent.body.find("&ClientToken=" + token + "&"), std::string::npos) << sent.body;
    }
  }
  {
    SCOPED_TRACE("form: the user's token");
    Harness h;
    h.fake.Reply(200, kOkReply);
    h.run({"widget", "MakeWidget", "--ClientToken", "mine"});
    ASSERT_EQ(h.fake.requests().size(), 1u);
    EXPECT_NE(h.fake.requests()[0].url.find("&ClientToken=mine&"), std::string::npos);
  }
  {
    SCOPED_TRACE("JSON: a top-level member, the user's kept");
    Harness h;
    h.fake.Reply(200, kOkReply).Reply(200, kOkReply);
    h.run({"widget", "MintWidget", "--body", R"({"A":{"ClientToken":"inner"}})"});
    h.run({"widget", "MintWidget", "--body", R"({"ClientToken":"mine"})"});
    ASSERT_EQ(h.fake.requests().size(), 2u);
    EXPECT_EQ(h.fake.requests()[0].body, R"({"A":{"ClientToken":"inner"},"Action":"MintWidget","ClientToken":")" +
                                             token + R"(","Version":"2024-01-01"})");
    EXPECT_EQ(h.fake.requests()[1].body, R"({"Action":"MintWidget","ClientToken":"mine","Version":"2024-01-01"})");
  }
  {
    SCOPED_TRACE("an API without the parameter gets none");
    Harness h;
    h.fake.Reply(200, kOkReply).Reply(200, kOkReply);
    h.run({"widget", "CreateWidget", "--Name", "n"});
    h.run({"widget", "PostWidget", "--body", "{}"});
    ASSERT_EQ(h.fake.requests().size(), 2u);
    for (const http::Request& sent : h.fake.requests()) {
      EXPECT_EQ(sent.url.find("ClientToken"), std::string::npos);
      EXPECT_EQ(sent.body.find("ClientToken"), std::string::npos);
    }
  }
  {
    SCOPED_TRACE("the dry run shows it");
    Harness h;
    Outcome r = h.run({"--dryrun", "widget", "MakeWidget"});
    EXPECT_NE(r.out.find("&ClientToken=" + token + "&"), std::string::npos) << r.out;
  }
}

TEST(NewUuid, VersionFourFromTheWorldsRandom) {
  testing::FakeWorld fake;
  int calls = 0;
  fake.world().random = [&calls](std::int64_t bound) {
    EXPECT_EQ(bound, 256);
    return (calls++ * 37) % 256;
  };
  EXPECT_EQ(NewUuid(fake.world()), "00254a6f-94b9-4e03-a84d-7297bce1062b");
}

// Every attempt is signed at its own time, so that a retry after a long wait
// is not refused as stale.
TEST(ApiCall, EveryAttemptIsSignedAnew) {
  for (const char* api : {"ReadWidgets", "MintWidget"}) {
    SCOPED_TRACE(api);
    Harness h;
    h.tick = 1;
    h.fake.Fail("connection refused").Reply(503, "{}").Reply(200, kOkReply);
    Outcome r = h.run({"widget", api, "--body", "{}"});
    EXPECT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(h.fake.requests().size(), 3u);
    std::set<std::string> seen;
    for (const http::Request& sent : h.fake.requests()) {
      std::string signedPart = sent.url;
      for (const http::Header& header : sent.headers) {
        if (header.name == "X-Amz-Date" || header.name == "Authorization") signedPart += header.value;
      }
      seen.insert(signedPart);
    }
    EXPECT_EQ(seen.size(), 3u);
  }
}

TEST(ApiCall, MaxAttempts) {
  struct Case {
    const char* name;
    cli::Args args;
    std::map<std::string, std::string> env;
    size_t attempts;
    const char* error;  // "" when the call is made
  };
  const Case cases[] = {
      {"default", {"widget", "ReadWidgets"}, {}, 3, ""},
      {"the flag", {"widget", "ReadWidgets", "--max-attempts", "5"}, {}, 5, ""},
      {"the variable", {"widget", "ReadWidgets"}, {{"TARVO_MAX_ATTEMPTS", "1"}}, 1, ""},
      {"the flag over the variable",
       {"widget", "ReadWidgets", "--max-attempts", "10"},
       {{"TARVO_MAX_ATTEMPTS", "x"}},
       10,
       ""},
      {"zero",
       {"widget", "ReadWidgets", "--max-attempts", "0"},
       {},
       0,
       "ERROR: invalid value \"0\" for --max-attempts: want a whole number from 1 to 10\n"},
      {"eleven",
       {"widget", "ReadWidgets"},
       {{"TARVO_MAX_ATTEMPTS", "11"}},
       0,
       "ERROR: invalid value \"11\" for TARVO_MAX_ATTEMPTS: want a whole number from 1 to 10\n"},
      {"a fraction",
       {"widget", "ReadWidgets", "--max-attempts", "1.5"},
       {},
       0,
       "ERROR: invalid value \"1.5\" for --max-attempts: want a whole number from 1 to 10\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    h.env = c.env;
    for (size_t i = 0; i < c.attempts; ++i) h.fake.Fail("connection refused");
    Outcome r = h.run(c.args);
    EXPECT_EQ(h.fake.requests().size(), c.attempts);
    EXPECT_EQ(r.status, 1);
    if (c.error[0] != 0) {
      EXPECT_EQ(r.err, c.error);
    }
    EXPECT_EQ(h.waits.size(), c.attempts == 0 ? 0 : c.attempts - 1);
  }
}

// A wait's deadline bounds the retries of its calls: no attempt is begun
// that would start past it. The clock stands still; the jitter is half the
// window, so 0.5 s before the second attempt and 1 s before the third.
TEST(ApiCall, WaitDeadlineBoundsRetries) {
  struct Case {
    const char* timeout;
    size_t attempts;
  };
  const Case cases[] = {{"0.4", 1}, {"0.5", 2}, {"1", 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.timeout);
    Harness h;
    for (size_t i = 0; i < c.attempts; ++i) h.fake.Reply(429, R"({"Code":"Throttling"})");
    Outcome r = h.run({"widget", "ReadWidgets", "--wait-until", "ok", "--wait-timeout", c.timeout});
    EXPECT_EQ(h.fake.requests().size(), c.attempts);
    EXPECT_TRUE(r.err.ends_with("ERROR: HTTP status 429\n")) << r.err;
  }
}

// A protocol that no attempt can speak ends after one, saying what to use.
TEST(ApiCall, UnusableProtocol) {
  const std::string line = "2024/03/05 15:08:09.123456 ERROR http-client unsupported, Attempt 1\n";
  Harness h;
  h.profile.Protocol = "htps";
  h.fake.Fail("unsupported", http::FailureKind::kFinal);
  Outcome r = h.run({"widget", "ReadWidgets"});
  EXPECT_EQ(r.err, line + "ERROR: protocol \"htps\" of profile \"default\": use https or http\n");
  EXPECT_EQ(r.status, 1);
}

// A request that cannot be built fails once, before anything is sent or
// printed, in a dry run as in a real call.
TEST(ApiCall, RequestsThatCannotBeBuilt) {
  struct Case {
    const char* name;
    const char* protocol;
    const char* accessKeyId;
    cli::Args args;
    const char* err;
  };
  const cli::Args get = {"widget", "ListWidgets"};
  const cli::Args postJson = {"widget", "PostWidget", "--body", "{}"};
  const Case cases[] = {
      {"empty protocol", "", "KEYID", get,
       "ERROR: parse \"://widget.api.example.test\": missing protocol scheme\n"},
      {"empty protocol, JSON POST", "", "KEYID", postJson,
       "ERROR: parse \"://widget.api.example.test\": missing protocol scheme\n"},
      {"protocol with a colon", "http:", "KEYID", get,
       "ERROR: parse \"http:://widget.api.example.test\": invalid protocol scheme \"http:\"\n"},
      {"protocol naming another host", "http://other.example/#", "KEYID", postJson,
       "ERROR: parse \"http://other.example/#://widget.api.example.test\": invalid protocol scheme "
       "\"http://other.example/#\"\n"},
      {"protocol with a blank and a line break", "ht tp\n", "KEYID", get,
       "ERROR: parse \"ht tp\\n://widget.api.example.test\": invalid protocol scheme \"ht tp\\n\"\n"},
      {"access key id with a line break, sent in a header", "https", "KEY\r\nX-Evil: 1", postJson,
       "ERROR: POST https://widget.api.example.test/: the value of header \"Authorization\" holds a line break "
       "or a NUL byte\n"},
  };
  for (const Case& c : cases) {
    for (bool dry : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (dry ? ", dry run" : ""));
      Harness h;
      h.profile.Protocol = c.protocol;
      h.profile.AccessKeyId = c.accessKeyId;
      cli::Args args = c.args;
      if (dry) args.push_back("--dryrun");
      Outcome r = h.run(args);
      EXPECT_EQ(r.err, c.err);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.status, 1);
      EXPECT_TRUE(h.fake.requests().empty());
    }
  }
}

TEST(ApiCall, AccessKeyIdWithLineBreakTravelsEscapedInAQuery) {
  Harness h;
  h.profile.AccessKeyId = "KEY\nID";
  h.fake.Reply(200, kOkReply);
  Outcome r = h.run({"widget", "ListWidgets"});
  EXPECT_EQ(r.status, 0);
  ASSERT_EQ(h.fake.requests().size(), 1u);
  EXPECT_NE(h.fake.requests()[0].url.find("?Accesskey=KEY%0AID&"), std::string::npos);
}

TEST(ApiCall, JsonBodyErrors) {
  struct Case {
    cli::Args extra;
    const char* err;
  };
  const Case cases[] = {
      {{}, "ERROR: --body is empty\n"},
      {{"--body"}, "ERROR: --body is empty\n"},
      {{"--body", ""}, "ERROR: --body is empty\n"},
      {{"--body", "{"}, "ERROR: --body is not valid JSON: unexpected end of JSON input\n"},
      {{"--body", "{} {}"}, "ERROR: --body is not valid JSON: invalid character '{' after top-level value\n"},
      {{"--body", "[1]"}, "ERROR: --body is not a JSON object\n"},
      {{"--body", "null"}, "ERROR: --body is not a JSON object\n"},
      {{"--body", "\"x\""}, "ERROR: --body is not a JSON object\n"},
      {{"--body", "[1]", "--dryrun"}, "ERROR: --body is not a JSON object\n"},
  };
  for (const Case& c : cases) {
    cli::Args args = {"widget", "PostWidget"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    SCOPED_TRACE(::testing::PrintToString(args));
    Harness h;
    Outcome r = h.run(args);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(h.fake.requests().empty());
  }
}

TEST(ApiCall, Preparation) {
  const std::string tip = "\nuse `tarvo widget DescribeWidgets --help` to get more information\n";
  const std::string missingWidgetId = "ERROR: required parameters not assigned: \n  --WidgetId\n";
  struct Case {
    const char* name;
    cli::Args args;
    std::string err;  // "" when the call goes out
    int status;
  };
  const Case cases[] = {
      {"required parameter missing; Filter, Array, RegionId and Action count as given",
       {"widget", "DescribeWidgets"}, missingWidgetId + tip, 3},
      {"a required parameter in another case is missing", {"widget", "DescribeWidgets", "--widgetid", "w"},
       missingWidgetId + tip, 3},
      {"given without a value counts as given", {"widget", "DescribeWidgets", "--WidgetId"}, "", 0},
      {"-FILE answers for the name without it", {"widget", "UploadWidget", "--Policy-FILE", "p.json"}, "", 0},
      {"a top-level Array of the same name answers for a required string", {"widget", "DeleteWidget"},
       "ERROR: required parameters not assigned: \n  --Labels\n"
       "\nuse `tarvo widget DeleteWidget --help` to get more information\n",
       3},
      {"JSON body: no required check", {"widget", "PostWidget", "--body", "{}"}, "", 0},
      {"PUT after its required parameters", {"widget", "PutWidget", "--WidgetId", "w"},
       "ERROR: unsupported method\n", 1},
      {"PUT without them: the required check comes first", {"widget", "PutWidget"},
       missingWidgetId + "\nuse `tarvo widget PutWidget --help` to get more information\n", 3},
      {"empty method", {"widget", "NoMethod"}, "ERROR: unsupported method\n", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    if (c.status == 0) h.fake.Reply(200, kOkReply);
    Outcome r = h.run(c.args);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.status == 0 ? kOkPrinted : "");
    EXPECT_EQ(h.fake.requests().size(), c.status == 0 ? 1u : 0u);
  }
}

TEST(ApiCall, FileAliasSendsTheFullName) {
  Harness h;
  h.fake.Reply(200, kOkReply);
  h.run({"widget", "UploadWidget", "--Policy-FILE", "p.json"});
  ASSERT_EQ(h.fake.requests().size(), 1u);
  const std::string& url = h.fake.requests()[0].url;
  EXPECT_NE(url.find("&Policy-FILE=p.json&"), std::string::npos) << url;
  EXPECT_EQ(url.find("&Policy="), std::string::npos) << url;
}

TEST(Dispatcher, Errors) {
  struct Case {
    const char* name;
    const char* region;
    cli::Args args;
    const char* out;
    const char* err;
    int status;
  };
  const Case cases[] = {
      {"unknown product, with the nearest codes", "qb-north-1", {"WIDGTE", "DescribeWidgets"},
       "\nDid you mean:\n  widget\n", "ERROR: 'widgte' is not a valid command or product. See `tarvo --help`.\n", 2},
      {"API names match exactly", "qb-north-1", {"widget", "describewidgets"}, "",
       "ERROR: 'describewidgets' is not a valid api. See `tarvo --help widget`.\n", 2},
      {"unknown API, with the nearest names", "qb-north-1", {"widget", "ListWidget"},
       "\nDid you mean:\n  ListWidgets\n", "ERROR: 'ListWidget' is not a valid api. See `tarvo --help widget`.\n", 2},
      {"missing region, before the API is looked up", "", {"widget", "NoSuchApi"}, "",
       "ERROR: missing region for product widget\n\n"
       "Use flag --region <regionId> to assign region, please use `tarvo help widget` get more information.\n",
       3},
      {"missing domain: the code as stored, then lower-cased in the tip", "qb-north-1", {"gizmo", "ListGizmos"}, "",
       "ERROR: missing domain for product Gizmo\n\n"
       "Use flag --endpoint gux.api.quenbry.example to assign endpoint, please use `tarvo help gizmo` get more "
       "information.\n",
       3},
      {"region is checked before domain", "", {"gizmo", "ListGizmos"}, "",
       "ERROR: missing region for product Gizmo\n\n"
       "Use flag --region <regionId> to assign region, please use `tarvo help gizmo` get more information.\n",
       3},
      {"too many arguments", "qb-north-1", {"widget", "ListWidgets", "extra"}, "",
       "ERROR: too many arguments\n\nUse `tarvo --help` to show usage\n", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    h.profile.RegionId = c.region;
    Outcome r = h.run(c.args);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, c.status);
  }
}

TEST(Dispatcher, ProfileThatCannotBeLoaded) {
  Harness h;
  h.unknownProfile = true;
  Outcome r = h.run({"widget", "ListWidgets"});
  EXPECT_EQ(r.err,
            "ERROR: unknown profile nope, run configure to check\n\nConfiguration failed, use `tarvo configure` to "
            "configure it\n");
  EXPECT_EQ(r.status, 3);
}

// A slip in one of tarvo's own flags must not be signed and sent as a
// parameter; names far from every flag still are.
TEST(ApiCall, SlipsOfOwnFlagsAreRefusedBeforeAnythingIsSent) {
  struct Case {
    cli::Args args;
    const char* out;
    const char* err;
    int status;
  };
  const Case cases[] = {
      {{"widget", "CreateWidget", "--Name", "n", "--dry-run"},
       "\nDid you mean:\n  --dryrun\n",
       "ERROR: invalid flag dry-run\n",
       2},
      {{"widget", "CreateWidget", "--Name", "n", "--Regoin", "r"},
       "\nDid you mean:\n  --region\n",
       "ERROR: invalid flag Regoin\n",
       2},
      {{"widget", "CreateWidget", "--Qeury", "x", "--Name", "n"},
       "\nDid you mean:\n  --query\n",
       "ERROR: invalid flag Qeury\n",
       2},
      // Before the required parameters are checked, and for a JSON body too.
      {{"widget", "CreateWidget", "--profil", "p"},
       "\nDid you mean:\n  --profile\n",
       "ERROR: invalid flag profil\n",
       2},
      {{"widget", "PostWidget", "--body", "{}", "--Debug"},
       "\nDid you mean:\n  --debug\n",
       "ERROR: invalid flag Debug\n",
       2},
      {{"widget", "CreateWidget", "--Name", "n", "--Colour", "red", "--dbg", "1"}, kOkPrinted, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    Harness h;
    if (c.status == 0) h.fake.Reply(200, kOkReply);
    Outcome r = h.run(c.args);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(h.fake.requests().size(), c.status == 0 ? 1u : 0u);
  }
}

// With a shape asked for, an error reply must not reach standard output,
// where a script would take it for the result.
TEST(ApiCall, ErrorRepliesWithAShapeGoToStandardError) {
  struct Case {
    cli::Args flags;
    const char* out;
    const char* err;
  };
  const char* const reply = R"({"Code":"Denied"})";
  const char* const printed = "{\n\t\"Code\": \"Denied\"\n}\n";
  const std::string onErr = std::string(printed) + "ERROR: HTTP status 403\n";
  const Case cases[] = {
      {{}, printed, "ERROR: HTTP status 403\n"},
      {{"--query", "Widgets"}, "", onErr.c_str()},
      {{"--output", "text"}, "", onErr.c_str()},
      {{"--output", "json"}, "", onErr.c_str()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags.empty() ? "plain" : c.flags[0] + " " + c.flags[1]);
    Harness h;
    h.fake.Reply(403, reply);
    cli::Args args = {"widget", "ListWidgets"};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    Outcome r = h.run(args);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, 1);
  }
}

// Every call error fails the command, whatever its wording.
TEST(Dispatcher, CallErrorsFailTheCommand) {
  struct Case {
    const char* error;
    const char* out;
    const char* err;
    int status;
  };
  const Case cases[] = {
      {"json: cannot Unmarshal number into Go value", "", "ERROR: json: cannot Unmarshal number into Go value\n", 1},
      {"GET unmarshal://h/: unsupported protocol scheme \"unmarshal\"", "",
       "ERROR: GET unmarshal://h/: unsupported protocol scheme \"unmarshal\"\n", 1},
      {"connection refused", "", "ERROR: connection refused\n", 1},
  };
  const CallHook saved = hookdo();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    hookdo() = [&c](CallOperation) -> CallOperation {
      return [&c]() -> Result<Reply> { return Error::Plain(c.error); };
    };
    Harness h;
    Outcome r = h.run({"widget", "ListWidgets"});
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, c.status);
  }
  hookdo() = saved;
}

TEST(SortJSON, ReindentsOrReturnsTheTextUnchanged) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {R"({"b":1,"a":[true,null]} trailing)", "{\n\t\"a\": [\n\t\ttrue,\n\t\tnull\n\t],\n\t\"b\": 1\n}"},
      {"", ""},
      {"{\"a\":", "{\"a\":"},
      {"[]", "[]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(sortJSON(c.in), c.out);
  }
}

}  // namespace
}  // namespace tarvo::openapi
