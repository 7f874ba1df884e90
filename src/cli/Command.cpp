/*
 * Runs a tree of commands. Execute parses the arguments, where "help" words switch on help mode,
 * and descends into subcommands by exact name. At the command the words stop at, it then
 * completes, runs, or prints help. processError turns a failed Status into a message and an exit
 * code, and ExecuteComplete lists the flags or subcommands that match the word being completed.
 */
#include "cli/Command.h"

#include "cli/Errors.h"
#include "cli/Output.h"
#include "cli/Suggestion.h"

namespace tarvo::cli {

FlagSet& Command::Flags() {
  // Made lazily, so a command with no flags never builds a FlagSet.
  if (!flags_) flags_ = FlagSet::NewFlagSet();
  return *flags_;
}

void Command::AddSubCommand(CommandPtr cmd) {
  cmd->parent_ = this;
  subCommands_.push_back(std::move(cmd));
}

Command* Command::GetSubCommand(const std::string& name) const {
  for (const auto& c : subCommands_) {
    if (c->Name == name) return c.get();
  }
  return nullptr;
}

int Command::Execute(Context& ctx, const Args& args) {
  // In completion mode the typed arguments are ignored in favour of the ones the completion holds.
  const Args& effective = ctx.GetCompletion() != nullptr ? ctx.GetCompletion()->GetArgs() : args;
  Status st = executeInner(ctx, effective);
  if (!st.ok()) return processError(ctx, st.error());
  return 0;
}

Status Command::executeInner(Context& ctx, std::span<const std::string> args) {
  Parser parser(args, &ctx);
  auto first = parser.ReadNextArg();
  if (!first.ok()) return first.error();
  std::string arg = first->arg;

  // Each "help" word restarts on what is left; a loop over views of the one
  // list keeps any number of them linear in time and memory.
  while (arg == "help") {
    ctx.SetHelp();
    parser = Parser(parser.GetRemains(), &ctx);
    first = parser.ReadNextArg();
    if (!first.ok()) return first.error();
    arg = first->arg;
  }
  // A word that names no subcommand is passed to Run as an argument. It is an error only when
  // there is no Run.
  if (!arg.empty()) {
    if (Command* child = GetSubCommand(arg)) {
      ctx.EnterCommand(child);
      return child->executeInner(ctx, parser.GetRemains());
    }
    if (!Run) return NewInvalidCommandError(arg, ctx);
  }

  auto rest = parser.ReadAll();
  if (!rest.ok()) return tarvo::Error::Plain("parse failed " + rest.error().text);

  // Checked after ReadAll, so that the help flag has been parsed by then.
  if (Flag* help = HelpFlag(ctx.Flags()); help != nullptr && help->IsAssigned()) ctx.SetHelp();

  Args callArgs;
  if (!arg.empty()) callArgs.push_back(arg);
  for (auto& a : rest.value()) {
    // A "help" word anywhere among the remaining arguments turns on help mode and is dropped from
    // what Run receives.
    if (a == "help") {
      ctx.SetHelp();
    } else {
      callArgs.push_back(std::move(a));
    }
  }

  // Completion never runs the command. A custom AutoComplete prints its candidates one per line;
  // otherwise the default listing is used.
  if (ctx.GetCompletion() != nullptr) {
    if (AutoComplete) {
      for (const auto& candidate : AutoComplete(ctx, callArgs)) Print(ctx.Writer(), candidate + "\n");
    } else {
      ExecuteComplete(ctx, callArgs);
    }
    return Success();
  }
  if (!ctx.help() && Run) return Run(ctx, callArgs);
  return executeHelp(ctx, callArgs);
}

Status Command::executeHelp(Context& ctx, const Args& args) {
  ctx.PrintHelpNotice();
  if (Help) return Help(ctx, args);
  PrintHead(ctx);
  PrintUsage(ctx);
  PrintSubCommands(ctx);
  PrintFlags(ctx);
  PrintTail(ctx);
  return Success();
}

int Command::processError(Context& ctx, const tarvo::Error& err) {
  // A kReported error was already shown, so it exits with 1 and nothing is printed. Suggestible
  // errors exit with 2 and tip errors with 3.
  if (err.kind == tarvo::Error::Kind::kReported) return 1;
  Error(ctx.Stderr(), "ERROR: " + err.text + "\n");
  switch (err.kind) {
    case tarvo::Error::Kind::kSuggestible:
      PrintSuggestions(ctx, i18n::GetLanguage(), err.suggestions);
      return 2;
    case tarvo::Error::Kind::kTip:
      Notice(ctx.Stderr(), "\n" + err.tip + "\n");
      return 3;
    default:
      return 1;
  }
}

void PrintSuggestions(Context& ctx, const std::string& /*lang*/, const std::vector<std::string>& list) {
  if (list.empty()) return;
  Notice(ctx.Writer(), "\nDid you mean:\n");
  for (const auto& s : list) Notice(ctx.Writer(), "  " + s + "\n");
}

void Command::ExecuteComplete(Context& ctx, const Args& /*args*/) {
  const Completion* completion = ctx.GetCompletion();
  const std::string current = completion != nullptr ? completion->GetCurrent() : std::string();
  // A leading '-' completes flag names in their "--name" form; anything else completes subcommand
  // names. An empty current word matches every one that is not hidden.
  if (!current.empty() && current[0] == '-') {
    for (const auto& f : ctx.Flags().Flags()) {
      if (f->Hidden) continue;
      const std::string form = "--" + f->Name;
      if (form.compare(0, current.size(), current) == 0) Print(ctx.Writer(), form + "\n");
    }
    return;
  }
  for (const auto& c : subCommands_) {
    if (c->Hidden) continue;
    if (c->Name.compare(0, current.size(), current) == 0) Print(ctx.Writer(), c->Name + "\n");
  }
}

std::string Command::GetUsageWithParent() const {
  std::string usage = Usage;
  // Prepends each ancestor's name, nearest first. So Usage "get <key>" under "configure" under a
  // root named "x" gives "x configure get <key>".
  for (const Command* p = parent_; p != nullptr; p = p->parent_) usage = p->Name + " " + usage;
  return usage;
}

int Command::GetSuggestDistance() const {
  // A negative distance is passed on as 0, and 0 picks DefaultSuggestDistance.
  if (SuggestDistance < 0) return 0;
  if (SuggestDistance == 0) return DefaultSuggestDistance;
  return SuggestDistance;
}

std::vector<std::string> Command::GetSuggestions(const std::string& word) const {
  Suggester sr(word, GetSuggestDistance());
  for (const auto& c : subCommands_) sr.Apply(c->Name);
  return sr.GetResults();
}

}  // namespace tarvo::cli
