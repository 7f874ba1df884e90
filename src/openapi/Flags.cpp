/*
 * Registers --dryrun in the caller category, taking no value, then adds the reply flags to the
 * same set.
 */
#include "openapi/Flags.h"

#include "openapi/ReplyOptions.h"

namespace tarvo::openapi {

void AddFlags(cli::FlagSet& fs) {
  auto f = std::make_shared<cli::Flag>();
  f->Name = "dryrun";
  f->Category = "caller";
  f->AssignedMode = cli::AssignedNone;
  f->Short = i18n::T("add `--dryrun` to validate and print request without running.",
                     "使用 `--dryrun` 在执行校验后打印请求包体，跳过实际运行");
  fs.Add(f);
  AddReplyFlags(fs);
}

}  // namespace tarvo::openapi
