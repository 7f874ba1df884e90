/*
 * Builds the sections of a command's generic help screen, each printing to the context's standard
 * writer and returning quietly when it has nothing to show. PrintSubCommands and PrintFlags lay
 * out a name and its text in aligned columns through a ColumnWriter, which must be flushed before
 * its rows appear.
 */
#include <algorithm>

#include "base/Strings.h"
#include "cli/ColumnWriter.h"
#include "cli/Command.h"
#include "cli/Output.h"

namespace tarvo::cli {

void Command::PrintHead(Context& ctx) const {
  // A missing short text still prints the newline, so the screen then opens with an empty line.
  Print(ctx.Writer(), (Short ? Short->Str() : std::string()) + "\n");
}

void Command::PrintUsage(Context& ctx) const {
  // Without a usage line the subcommand list stands in, so a screen that also lists subcommands
  // shows that block twice.
  if (Usage.empty()) {
    PrintSubCommands(ctx);
    return;
  }
  Print(ctx.Writer(), "\nUsage:\n  " + GetUsageWithParent() + "\n");
}

void Command::PrintSubCommands(Context& ctx) const {
  // The heading depends only on there being children; when every child is hidden it still prints,
  // with no rows.
  if (subCommands_.empty()) return;
  Print(ctx.Writer(), "\nCommands:\n");
  ColumnWriter w(ctx.Writer());
  for (const auto& c : subCommands_) {
    if (c->Hidden) continue;
    w.Write("  " + c->Name + "\t" + (c->Short ? c->Short->Str() : std::string()) + "\n");
  }
  w.Flush();
}

void Command::PrintFlags(Context& ctx) const {
  // A command whose own flags are all hidden shows no flag section, as one
  // without flags.
  if (!flags_ || std::all_of(flags_->Flags().begin(), flags_->Flags().end(), [](const auto& f) { return f->Hidden; })) {
    return;
  }
  Print(ctx.Writer(), "\nFlags:\n");
  ColumnWriter w(ctx.Writer());
  // The gate above looks at the command's own flags, but the rows come from the context's set,
  // which also holds inherited persistent flags and the help flag.
  for (const auto& f : ctx.Flags().Flags()) {
    if (f->Hidden) continue;
    std::string cell = "  --" + f->Name;
    if (f->Shorthand != 0) {
      cell += ",-";
      AppendUtf8(cell, f->Shorthand);
    }
    w.Write(cell + "\t" + (f->Short ? f->Short->Str() : std::string()) + "\n");
  }
  w.Flush();
}

void Command::PrintSample(Context& ctx) const {
  if (Sample.empty()) return;
  Print(ctx.Writer(), "\nSample:\n  " + Sample + "\n");
}

void Command::PrintTail(Context& ctx) const {
  Print(ctx.Writer(), "\nUse `" + Name + " --help` for more information.\n");
}

}  // namespace tarvo::cli
