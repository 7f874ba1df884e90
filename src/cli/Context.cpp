/*
 * Holds the state of one run: the flags in force, an optional set of free-form flags, the current
 * command, both output streams and a pending completion. Each entered command merges its own flags
 * with the persistent ones in force, and the parser resolves every flag it meets through
 * detectFlag and detectFlagByShorthand.
 */
#include "cli/Context.h"

#include "base/Strings.h"
#include "cli/Command.h"
#include "cli/Errors.h"
#include "cli/Output.h"

namespace tarvo::cli {

Context::Context(std::ostream& writer, std::ostream& errWriter)
    : flags_(FlagSet::NewFlagSet()), writer_(&writer), stderr_(&errWriter) {}

FlagPtr NewHelpFlag() {
  auto f = std::make_shared<Flag>();
  f->Name = "help";
  f->Short = i18n::T("print help", "打印帮助信息");
  f->AssignedMode = AssignedNone;
  return f;
}

Flag* HelpFlag(FlagSet& flags) { return flags.Get("help"); }

void Context::PrintHelpNotice() {
  if (helpNotice_.empty()) return;
  Error(*stderr_, helpNotice_ + "\n");
  // Cleared so the notice prints only once per run.
  helpNotice_.clear();
}

void Context::EnterCommand(cli::Command* cmd) {
  command_ = cmd;
  // Free-form flags collected so far survive into a next command that also takes them and are
  // dropped at one that does not.
  if (!cmd->EnableUnknownFlag) {
    unknownFlags_.reset();
  } else if (!unknownFlags_) {
    unknownFlags_ = FlagSet::NewFlagSet();
  }
  flags_ = FlagSet::mergeWith(cmd->ownFlags(), flags_, [](const Flag& f) { return f.Persistent; });
  if (!flags_) flags_ = FlagSet::NewFlagSet();
  // Each entered command gets a new help flag, so a --help seen before a subcommand does not carry
  // over.
  flags_->Add(NewHelpFlag());
}

Result<Flag*> Context::detectFlag(const std::string& name) {
  if (Flag* f = flags_->Get(name)) return f;
  if (unknownFlags_) {
    auto added = unknownFlags_->AddByName(name);
    if (!added.ok()) return added.error();
    Flag* f = added.value().get();
    // The stored form names the flag in later messages, such as "--region duplicated".
    f->setFormation("--" + name);
    return f;
  }
  return NewInvalidFlagError(name, *this);
}

Result<Flag*> Context::detectFlagByShorthand(char32_t ch) {
  // Shorthands are looked up only among known flags, even for a command that takes free-form
  // flags.
  if (Flag* f = flags_->GetByShorthand(ch)) return f;
  std::string form;
  AppendUtf8(form, ch);
  return tarvo::Error::Plain("unknown flag -" + form);
}

}  // namespace tarvo::cli
