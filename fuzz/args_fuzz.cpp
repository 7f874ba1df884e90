// Feeds the argument reader a command line (arguments split at NUL bytes)
// over tarvo's own command tree, from NewRootCommand in a fake world, with
// every command's action replaced by a recorder: the root with the profile
// flags, --dryrun and free-form flags, subcommands with flags of their own
// and none free-form, and a hidden one. Beyond not crashing, the run must
// end in one of the framework's statuses with the matching output, and
// every free-form flag must come from an argument that was written as a
// long flag.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/RootCommand.h"
#include "cli/Command.h"
#include "cli/Context.h"
#include "testing/MapReader.h"
#include "testing/World.h"

namespace {

using tarvo::cli::Args;
using tarvo::cli::Command;
using tarvo::cli::Context;

// A fake world for every input; HOME holds no configuration.
tarvo::testing::FakeWorld& fakeWorld() {
  static tarvo::testing::FakeWorld world;
  return world;
}

tarvo::app::Catalogue catalogue() {
  static const std::shared_ptr<const tarvo::catalogue::Reader> reader = tarvo::testing::NewMapReader({
      {"products.json", R"({"products": [{"code": "widget", "name": {"en": "Widget", "zh": "Widget"},
        "domain": "widget.example.test", "api_style": "rpc", "apis": ["ListWidgets"]}]})"},
      {"widget/ListWidgets.json", R"({"name": "ListWidgets", "method": "GET", "parameters": []})"},
  });
  return tarvo::app::Catalogue{reader, nullptr};
}

void replaceRun(Command& command, const std::function<tarvo::Status(Context&, const Args&)>& run) {
  command.Run = run;
  for (const auto& sub : command.SubCommands()) replaceRun(*sub, run);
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
  std::vector<std::string> args;
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  for (;;) {
    const size_t nul = rest.find('\0');
    args.emplace_back(rest.substr(0, nul));
    if (nul == std::string_view::npos) break;
    rest.remove_prefix(nul + 1);
  }

  tarvo::testing::FakeWorld& fake = fakeWorld();
  fake.Reset();
  auto root = tarvo::app::NewRootCommand(fake.world(), catalogue());
  if (!root.ok()) abort();
  Args runArgs;
  bool ran = false;
  replaceRun(*root->command, [&](Context&, const Args& a) {
    ran = true;
    runArgs = a;
    return tarvo::Success();
  });
  const std::ostringstream& err = fake.err;
  Context& ctx = *root->context;

  const int status = root->Execute(args);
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
