#include <iostream>
#include <string>
#include <vector>

#include "cli/Command.h"
#include "cli/Context.h"
#include "cli/Output.h"
#include "cli/Version.h"
#include "i18n/Text.h"

namespace {

int run(int argc, char** argv) {
  using namespace tarvo;
  cli::DisableColor();
  std::ostream& out = cli::DefaultWriter();
  std::ostream& err = cli::DefaultStderrWriter();

  auto root = std::make_shared<cli::Command>();
  root->Name = "tarvo";
  root->Short = i18n::T(std::string("Quenbry Cloud Command Line Interface Version ") + cli::Version,
                        std::string("霁川云CLI命令行工具 ") + cli::Version);
  root->Usage = "tarvo <product> <operation> [--parameter1 value1 --parameter2 value2 ...]";
  root->Sample = "tarvo gux DescribeRegions";
  root->EnableUnknownFlag = true;

  cli::Context ctx(out, err);
  ctx.EnterCommand(root.get());
  root->AddSubCommand(cli::NewVersionCommand());

  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const int code = root->Execute(ctx, args);
  out.flush();
  return code;
}

}  // namespace

int main(int argc, char** argv) { return run(argc, argv); }
