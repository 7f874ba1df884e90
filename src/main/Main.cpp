#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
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

// What a signal that ends the process writes first: a fixed buffer, since
// the handler may only copy bytes out.
char interruptText[512];
volatile std::sig_atomic_t interruptSize = 0;

void onEndingSignal(int signal) {
  if (interruptSize > 0) {
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, interruptText, interruptSize);
  }
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

void setInterruptText(const std::string& text) {
  static const bool installed = [] {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, onEndingSignal);
    return true;
  }();
  (void)installed;
  interruptSize = 0;
  const size_t size = std::min(text.size(), sizeof interruptText);
  std::memcpy(interruptText, text.data(), size);
  interruptSize = static_cast<std::sig_atomic_t>(size);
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
  world.onInterrupt = setInterruptText;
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
