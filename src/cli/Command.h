#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/Result.h"
#include "cli/Context.h"
#include "cli/FlagSet.h"
#include "i18n/Text.h"

namespace tarvo::cli {

class Command;
using CommandPtr = std::shared_ptr<Command>;
using Args = std::vector<std::string>;

// One node of the command tree.
class Command {
 public:
  std::string Name;
  i18n::TextPtr Short;
  i18n::TextPtr Long;
  std::string Usage;
  std::string Sample;
  bool EnableUnknownFlag = false;
  int SuggestDistance = 0;
  bool Hidden = false;
  std::function<Status(Context&, const Args&)> Run;
  std::function<Status(Context&, const Args&)> Help;
  std::function<std::vector<std::string>(Context&, const Args&)> AutoComplete;

  // The own flag set, created empty on first use.
  FlagSet& Flags();
  const FlagSetPtr& ownFlags() const { return flags_; }
  Command* Parent() const { return parent_; }
  const std::vector<CommandPtr>& SubCommands() const { return subCommands_; }

  void AddSubCommand(CommandPtr cmd);
  Command* GetSubCommand(const std::string& name) const;

  // Runs the command line (or answers a completion request) and returns the
  // process exit status: 0, or 1, 2, 3 after an error was reported.
  int Execute(Context& ctx, const Args& args);
  // args is only viewed: it must outlive the call.
  Status executeInner(Context& ctx, std::span<const std::string> args);
  // The command's own help, or the generic screen; a failing Help's error is returned.
  Status executeHelp(Context& ctx, const Args& args);
  // Reports err on the context's streams; returns the exit status.
  int processError(Context& ctx, const tarvo::Error& err);
  // The framework's own completion candidates: flags or subcommands.
  void ExecuteComplete(Context& ctx, const Args& args);

  std::string GetUsageWithParent() const;
  int GetSuggestDistance() const;
  std::vector<std::string> GetSuggestions(const std::string& word) const;

  void PrintHead(Context& ctx) const;
  void PrintUsage(Context& ctx) const;
  void PrintSubCommands(Context& ctx) const;
  void PrintFlags(Context& ctx) const;
  void PrintSample(Context& ctx) const;
  void PrintTail(Context& ctx) const;

 private:
  Command* parent_ = nullptr;
  std::vector<CommandPtr> subCommands_;
  FlagSetPtr flags_;
};

// "\nDid you mean:\n" and "  <entry>\n" per entry, on the standard writer; nothing for none.
void PrintSuggestions(Context& ctx, const std::string& lang, const std::vector<std::string>& list);

}  // namespace tarvo::cli
