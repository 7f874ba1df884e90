/*
 * Builds the `version` command, marked hidden, whose run prints the Version constant and a newline
 * to the context's writer and always succeeds.
 */
#include "cli/Version.h"

#include "cli/Output.h"

namespace tarvo::cli {

CommandPtr NewVersionCommand() {
  auto cmd = std::make_shared<Command>();
  cmd->Name = "version";
  cmd->Short = i18n::T("print current version", "打印当前版本号");
  cmd->Hidden = true;
  cmd->Run = [](Context& ctx, const Args&) -> Status {
    Print(ctx.Writer(), std::string(Version) + "\n");
    return Success();
  };
  return cmd;
}

}  // namespace tarvo::cli
