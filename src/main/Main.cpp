#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "cli/Command.h"
#include "cli/Completion.h"
#include "cli/Context.h"
#include "cli/Output.h"
#include "cli/Version.h"
#include "config/Configuration.h"
#include "config/Configure.h"
#include "config/Environment.h"
#include "config/Flags.h"
#include "cli/completionInstaller.h"
#include "http/CurlTransport.h"
#include "i18n/Text.h"
#include "openapi/Commando.h"
#include "openapi/Flags.h"
#include "resource/Reader.h"

namespace {

std::string getEnv(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  return v == nullptr ? std::string() : std::string(v);
}

tarvo::openapi::Environment realEnvironment() {
  using namespace tarvo;
  openapi::Environment env;
  env.out = &std::cout;
  env.log = &std::cerr;
  env.now = [] { return std::chrono::system_clock::now(); };
  env.newTransport = []() -> std::unique_ptr<http::HttpTransport> {
    http::CurlOptions options;
    options.getenv = getEnv;
    return std::make_unique<http::CurlTransport>(std::move(options));
  };
  env.retry = http::SystemRetryEnvironment();
  return env;
}

std::string userHomeFromDatabase() {
  const passwd* pw = ::getpwuid(::getuid());
  return pw != nullptr && pw->pw_dir != nullptr ? std::string(pw->pw_dir) : std::string();
}

tarvo::openapi::CallProfile toCallProfile(const tarvo::config::Profile& p) {
  return tarvo::openapi::CallProfile{p.Name, p.RegionId, p.AccessKeyId, p.AccessKeySecret, p.Language, p.Protocol};
}

tarvo::Result<tarvo::openapi::CallProfile> loadCallProfile(tarvo::cli::Context& ctx) {
  auto loaded = tarvo::config::LoadProfileWithContext(ctx);
  if (!loaded.ok()) return loaded.error();
  return toCallProfile(loaded.value());
}

int run(int argc, char** argv) {
  using namespace tarvo;
  // A write past the file-size limit then fails with EFBIG and is reported
  // like any failed write, instead of killing the process mid-save.
  std::signal(SIGXFSZ, SIG_IGN);
  cli::DisableColor();
  std::ostream& out = cli::DefaultWriter();
  std::ostream& err = cli::DefaultStderrWriter();

  config::SetEnvironment(config::Environment{getEnv, userHomeFromDatabase});
  config::ProfileResult current = config::LoadCurrentProfile();
  // A file that decodes but lacks its current profile must not lock the user
  // out of `configure`, which repairs it; API calls still report it.
  if (current.error && !current.unknownProfile) {
    cli::Error(err, "ERROR: load current configuration failed " + *current.error);
    return 1;
  }
  if (current.unknownProfile) current.profile.Language = "en";
  i18n::SetLanguage(current.profile.Language);
  openapi::CallProfile profile = toCallProfile(current.profile);
  auto reader = std::make_shared<resource::Reader>();
  openapi::Commando commando(out, profile, catalogue::LoadRepository(reader), loadCallProfile, realEnvironment());

  auto root = std::make_shared<cli::Command>();
  root->Name = "tarvo";
  root->Short = i18n::T(std::string("Quenbry Cloud Command Line Interface Version ") + cli::Version,
                        std::string("霁川云CLI命令行工具 ") + cli::Version);
  root->Usage = "tarvo <product> <operation> [--parameter1 value1 --parameter2 value2 ...]";
  root->Sample = "tarvo gux DescribeRegions";
  root->EnableUnknownFlag = true;
  root->Run = [&commando](cli::Context& c, const cli::Args& a) { return commando.Main(c, a); };
  root->Help = [&commando](cli::Context& c, const cli::Args& a) { return commando.Help(c, a); };
  root->AutoComplete = [&commando](cli::Context& c, const cli::Args& a) { return commando.Complete(c, a); };
  config::AddFlags(root->Flags());
  openapi::AddFlags(root->Flags());

  cli::Context ctx(out, err);
  ctx.EnterCommand(root.get());
  ctx.SetCompletion(cli::ParseCompletionForShell(getEnv));
  root->AddSubCommand(config::NewConfigureCommand(std::cin));
  root->AddSubCommand(cli::NewVersionCommand());
  root->AddSubCommand(cli::NewAutoCompleteCommand(getEnv));

  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const int code = root->Execute(ctx, args);
  out.flush();
  // Ends the process here, skipping the destructors of the catalogue and the
  // command tree: freeing them piece by piece costs a completion run more
  // than a tenth of its time, and the system reclaims the memory anyway.
  std::exit(code);
}

}  // namespace

int main(int argc, char** argv) { return run(argc, argv); }
