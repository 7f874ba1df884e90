#pragma once

#include <ostream>
#include <string>

#include "cli/Completion.h"
#include "cli/FlagSet.h"
#include "cli/Parser.h"

namespace tarvo::cli {

class Command;


// The state of one run, shared by every command entered during it.
class Context final : public flagDetector {
 public:
  Context(std::ostream& writer, std::ostream& errWriter);

  // Makes cmd the current command: its own flags, the persistent flags in
  // force so far, and a fresh help flag.
  void EnterCommand(Command* cmd);

  FlagSet& Flags() { return *flags_; }
  // Null unless the current command collects free-form flags.
  FlagSet* UnknownFlags() { return unknownFlags_.get(); }
  cli::Command* CurrentCommand() { return command_; }
  Completion* GetCompletion() { return completion_.get(); }
  void SetCompletion(CompletionPtr completion) { completion_ = std::move(completion); }
  std::ostream& Writer() { return *writer_; }
  std::ostream& Stderr() { return *stderr_; }

  bool help() const { return help_; }
  void SetHelp() { help_ = true; }

  // A line for standard error ahead of any help screen of this run: what
  // went wrong at start-up that help cannot show otherwise (it is printed
  // once, and never in a completion run, which prints no help).
  void SetHelpNotice(std::string line) { helpNotice_ = std::move(line); }
  void PrintHelpNotice();

  Result<Flag*> detectFlag(const std::string& name) override;
  Result<Flag*> detectFlagByShorthand(char32_t ch) override;

 private:
  bool help_ = false;
  std::string helpNotice_;
  FlagSetPtr flags_;
  FlagSetPtr unknownFlags_;
  cli::Command* command_ = nullptr;
  CompletionPtr completion_;
  std::ostream* writer_;
  std::ostream* stderr_;
};

inline Context NewCommandContext(std::ostream& writer, std::ostream& errWriter) { return Context(writer, errWriter); }

FlagPtr NewHelpFlag();
Flag* HelpFlag(FlagSet& flags);

}  // namespace tarvo::cli
