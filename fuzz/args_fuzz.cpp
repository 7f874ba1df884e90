// Feeds the argument reader a command line (arguments split at NUL bytes)
// over a tree shaped like tarvo's: a root with the profile flags, --dryrun
// and free-form flags, a subcommand with flags of its own and none
// free-form, and a hidden one. Beyond not crashing, the run must end in one
// of the framework's statuses with the matching output, and every free-form
// flag must come from an argument that was written as a long flag.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Command.h"
#include "cli/Context.h"
#include "cli/Output.h"
#include "config/Flags.h"
#include "openapi/Flags.h"

namespace {

using tarvo::cli::Args;
using tarvo::cli::Command;
using tarvo::cli::Context;

std::shared_ptr<Command> newCommand(const char* name) {
  auto c = std::make_shared<Command>();
  c->Name = name;
  c->Short = tarvo::i18n::T(name, name);
  c->Usage = name;
  return c;
}

// The text before the first "=" or ":" of each argument that starts with "--".
bool writtenAsLongFlag(const std::vector<std::string>& args, const std::string& name) {
  for (const std::string& a : args) {
    if (a.size() < 2 || a[0] != '-' || a[1] != '-') continue;
    if (a.substr(2, a.find_first_of("=:") - 2) == name) return true;
  }
  return false;
}

bool inSomeArgument(const std::vector<std::string>& args, const std::string& value) {
  if (value.empty()) return true;
  for (const std::string& a : args) {
    if (a.find(value) != std::string::npos) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tarvo::cli::DisableColor();
  std::vector<std::string> args;
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  for (;;) {
    const size_t nul = rest.find('\0');
    args.emplace_back(rest.substr(0, nul));
    if (nul == std::string_view::npos) break;
    rest.remove_prefix(nul + 1);
  }

  auto root = newCommand("tarvo");
  root->EnableUnknownFlag = true;
  Args runArgs;
  bool ran = false;
  root->Run = [&](Context&, const Args& a) {
    ran = true;
    runArgs = a;
    return tarvo::Success();
  };
  tarvo::config::AddFlags(root->Flags());
  tarvo::openapi::AddFlags(root->Flags());

  auto sub = newCommand("configure");
  auto mode = std::make_shared<tarvo::cli::Flag>();
  mode->Name = "mode";
  mode->Short = tarvo::i18n::T("mode", "mode");
  mode->AssignedMode = tarvo::cli::AssignedRepeatable;
  sub->Flags().Add(mode);
  sub->Run = root->Run;
  sub->AddSubCommand(newCommand("get"));
  auto hidden = newCommand("version");
  hidden->Hidden = true;

  std::ostringstream out, err;
  Context ctx(out, err);
  ctx.EnterCommand(root.get());
  root->AddSubCommand(sub);
  root->AddSubCommand(hidden);

  const int status = root->Execute(ctx, args);
  if (status < 0 || status > 2) abort();
  if (status == 0 && !err.str().empty()) abort();
  if (status != 0 && err.str().rfind("ERROR: ", 0) != 0) abort();
  if (status != 0 && ran) abort();
  for (const std::string& a : runArgs) {
    if (a.empty() || a == "help") abort();
  }
  if (tarvo::cli::FlagSet* unknown = ctx.UnknownFlags()) {
    for (const auto& f : unknown->Flags()) {
      if (f->Name.empty() || !writtenAsLongFlag(args, f->Name)) abort();
      if (!inSomeArgument(args, f->GetValue().first)) abort();
    }
  }
  return 0;
}
