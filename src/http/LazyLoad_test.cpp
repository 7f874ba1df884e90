/*
 * Checks that libcurl is loaded lazily. Building a CurlTransport and a RetryingClient leaves it
 * unloaded, and the first request sent through them loads it and goes out with a tarvo User-Agent.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <sstream>

#include "http/CurlTransport.h"
#include "http/RetryingClient.h"
#include "http/TestHttpServer.h"
#include "testing/World.h"

namespace tarvo::http {
namespace {

bool curlLoaded() {
  // RTLD_NOLOAD returns a handle only when the library is already in the process and never loads
  // it; the handle it returns holds a reference, so it is closed again.
  void* handle = dlopen("libcurl.so.4", RTLD_LAZY | RTLD_NOLOAD);
  if (handle != nullptr) dlclose(handle);
  return handle != nullptr;
}

// Commands that send nothing must not pay for loading libcurl and TLS.
TEST(CurlTransport, LoadsLibcurlOnlyWhenARequestIsSent) {
  TestHttpServer server([](const std::string&, int) {
    return TestHttpServer::Answer{TestHttpServer::Reply(200, {}, "{}")};
  });
  CurlTransport curl(CurlOptions{});
  testing::FakeWorld fake;
  RetryingClient client(curl, fake.err, fake.world());
  EXPECT_FALSE(curlLoaded());

  Result<Response> response = client.Do(Request{"GET", server.Url("/"), {}, ""});
  ASSERT_TRUE(response.ok()) << response.error().text;
  EXPECT_EQ(response->body, "{}");
  EXPECT_TRUE(curlLoaded());
  EXPECT_NE(server.Requests().at(0).find("\r\nUser-Agent: tarvo/"), std::string::npos);
}

}  // namespace
}  // namespace tarvo::http
