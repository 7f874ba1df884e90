#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/RootCommand.h"
#include "base/World.h"
#include "cli/Output.h"
#include "http/CurlTransport.h"
#include "resource/Metadatas.h"
#include "resource/Reader.h"

namespace {

std::string getEnv(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  return v == nullptr ? std::string() : std::string(v);
}

std::string userHomeFromDatabase() {
  struct passwd pw {};
  struct passwd* found = nullptr;
  std::string buf(16384, '\0');
  if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) != 0 || found == nullptr) return "";
  return found->pw_dir != nullptr ? std::string(found->pw_dir) : std::string();
}

// The real outside world. Each part is a plain function until it is used:
// the random generator is seeded only by an API call.
tarvo::World realWorld() {
  using namespace tarvo;
  World world;
  world.getenv = getEnv;
  world.userHome = userHomeFromDatabase;
  world.now = [] { return std::chrono::system_clock::now(); };
  world.localTime = ToLocalTime;
  world.out = &std::cout;
  world.err = &std::cerr;
  world.in = &std::cin;
  world.sleep = [](std::chrono::nanoseconds wait) { std::this_thread::sleep_for(wait); };
  world.random = [](std::int64_t bound) {
    static std::mt19937_64 generator{std::random_device{}()};
    return std::uniform_int_distribution<std::int64_t>(0, bound - 1)(generator);
  };
  world.errIsTerminal = [] { return ::isatty(STDERR_FILENO) == 1; };
  return world;
}

// A libcurl transport for one API call; libcurl is loaded by its first request.
std::unique_ptr<tarvo::http::HttpTransport> newCurlTransport() {
  tarvo::http::CurlOptions options;
  options.getenv = getEnv;
  return std::make_unique<tarvo::http::CurlTransport>(std::move(options));
}

}  // namespace

int main(int argc, char** argv) {
  using namespace tarvo;
  // A write past the file-size limit then fails with EFBIG and is reported
  // like any failed write, instead of killing the process mid-save.
  std::signal(SIGXFSZ, SIG_IGN);
  const World world = realWorld();
  auto catalogue = std::make_shared<resource::Reader>(resource::Metadatas(), *world.err,
                                                      [&world] { return world.localTime(world.now()); });
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const int code =
      app::Run(world, app::Catalogue{std::move(catalogue), &resource::MetadatasIndex()}, newCurlTransport, args);
  world.out->flush();
  // Ends the process here, skipping the destructors of the catalogue and the
  // command tree: freeing them piece by piece costs a completion run more
  // than a tenth of its time, and the system reclaims the memory anyway.
  std::exit(code);
}
