/*
 * Tests Command::Execute end to end on a small command tree, checking the exit status, which Run
 * was called with which arguments, and the exact text on both streams. Each case builds a fresh
 * Tree, so runs share no context or output.
 */
#include "cli/Command.h"

#include <gtest/gtest.h>

#include <sstream>

#include "cli/Output.h"
#include "cli/Version.h"

namespace tarvo::cli {
namespace {

// A command with a name, an optional usage line, and English and Chinese short texts derived from
// the name.
CommandPtr leaf(const std::string& name, const std::string& usage = "") {
  auto c = std::make_shared<Command>();
  c->Name = name;
  c->Usage = usage;
  c->Short = i18n::T(name + " short", name + " 简述");
  return c;
}

// root (runs, free-form flags, persistent --profile) > configure > get/set/list/delete, hidden version.
struct Tree {
  std::ostringstream out, err;
  Context ctx{out, err};
  CommandPtr root = leaf("tarvo", "tarvo <product>");
  CommandPtr configure = leaf("configure", "configure --profile <name>");
  std::vector<std::string> ran;
  std::vector<std::string> runArgs;

  Tree() {
    // Coloring is turned off so the streams hold plain text to compare.
    DisableColor();
    root->EnableUnknownFlag = true;
    auto profile = std::make_shared<Flag>();
    profile->Name = "profile";
    profile->Shorthand = 'p';
    profile->Persistent = true;
    profile->Short = i18n::T("use profile", "");
    root->Flags().Add(profile);
    auto region = std::make_shared<Flag>();
    region->Name = "region";
    region->AssignedMode = AssignedOnce;
    region->Short = i18n::T("use region", "");
    root->Flags().Add(region);
    root->Run = [this](Context&, const Args& args) {
      ran.push_back("root");
      runArgs = args;
      return Success();
    };
    configure->Run = [this](Context&, const Args& args) {
      ran.push_back("configure");
      runArgs = args;
      return Success();
    };
    for (const char* name : {"get", "set", "list", "delete"}) configure->AddSubCommand(leaf(name));
    // The context starts at the root with its flags and a help flag in force; the root's --region
    // is not persistent, so it drops out once configure is entered.
    ctx.EnterCommand(root.get());
    root->AddSubCommand(configure);
    root->AddSubCommand(NewVersionCommand());
  }

  int run(const Args& args) { return root->Execute(ctx, args); }
};

}  // namespace

TEST(Execute, DispatchAndExitStatus) {
  struct Case {
    Args args;
    int status;
    const char* ran;
    Args runArgs;
    const char* out;
    const char* err;
  };
  // Plain failures give 1 and suggestible ones 2; a null out or err is not checked. Free-form --Id
  // 1 is collected so only bare words reach Run; a --help ahead of configure does not carry over,
  // so configure runs; -x fails although the root takes free-form flags; a repeated once-only
  // --region reads differently with and without a word before it; --Foo is free-form at the root
  // but invalid under configure.
  const Case cases[] = {
      {{"widget", "Describe", "--Id", "1"}, 0, "root", {"widget", "Describe"}, "", ""},
      {{"version"}, 0, "", {}, "0.0.2\n", ""},
      {{"--help", "configure"}, 0, "configure", {}, "", ""},
      {{"widget", "help"}, 0, "", {}, nullptr, ""},
      {{"--"}, 1, "", {}, "", "ERROR: not support '--' in command line\n"},
      {{"-abc"}, 1, "", {}, "", "ERROR: not support flag form -abc\n"},
      {{"-x"}, 1, "", {}, "", "ERROR: unknown flag -x\n"},
      {{"w", "--region", "a", "--region", "b"}, 1, "", {}, "", "ERROR: parse failed --region duplicated\n"},
      {{"--region", "a", "--region", "b"}, 1, "", {}, "", "ERROR: --region duplicated\n"},
      {{"configure", "--Foo"}, 1, "", {}, "", "ERROR: invalid flag Foo\n"},
      {{"--Foo", "1", "configure"}, 0, "configure", {}, "", ""},
      {{"configure", "lsit"}, 2, "", {}, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    Tree t;
    // With configure's Run removed, the unknown word becomes an invalid command instead of an
    // argument, as "widget" is for the root.
    if (c.args == Args{"configure", "lsit"}) t.configure->Run = nullptr;
    EXPECT_EQ(t.run(c.args), c.status);
    EXPECT_EQ(t.ran.empty() ? "" : t.ran.back(), c.ran);
    // An empty expected name means nothing ran, so arguments are not compared.
    if (*c.ran) {
      EXPECT_EQ(t.runArgs, c.runArgs);
    }
    if (c.out) {
      EXPECT_EQ(t.out.str(), c.out);
    }
    if (c.err) {
      EXPECT_EQ(t.err.str(), c.err);
    }
  }
}

TEST(Execute, InvalidCommandPrintsSuggestionsOnStdout) {
  struct Case { const char* word; const char* out; };
  const Case cases[] = {
      {"lsit", "\nDid you mean:\n  list\n"},
      {"et", "\nDid you mean:\n  get\n  set\n"},
      {"zzzzzz", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    Tree t;
    t.configure->Run = nullptr;
    // Status 2 marks an error with suggestions: the message goes to standard error and the nearest
    // subcommands to standard output. "et" is one edit from both get and set; "zzzzzz" is near
    // none, so standard output stays empty.
    EXPECT_EQ(t.run({"configure", c.word}), 2);
    EXPECT_EQ(t.err.str(), std::string("ERROR: '") + c.word + "' is not a vaild command\n");
    EXPECT_EQ(t.out.str(), c.out);
  }
}

TEST(Execute, ErrorWithTipGoesToStderrWithStatus3) {
  Tree t;
  // An error with a tip gives status 3 and prints the tip after a blank line, all on standard
  // error.
  t.root->Run = [](Context&, const Args&) -> Status {
    return Error::WithTip("missing region for product widget", "Use flag --region <regionId> to assign region");
  };
  EXPECT_EQ(t.run({"widget"}), 3);
  EXPECT_EQ(t.err.str(), "ERROR: missing region for product widget\n\nUse flag --region <regionId> to assign region\n");
  EXPECT_EQ(t.out.str(), "");
}

TEST(Execute, FailingHelpIsReportedOnce) {
  Tree t;
  t.root->Help = [](Context&, const Args&) -> Status { return Error::Suggestible("no such product", {"gux"}); };
  // "help gx" goes to the root's Help; its suggestible error is printed once, with the suggestion
  // on standard output and status 2.
  EXPECT_EQ(t.run({"help", "gx"}), 2);
  EXPECT_EQ(t.err.str(), "ERROR: no such product\n");
  EXPECT_EQ(t.out.str(), "\nDid you mean:\n  gux\n");
}

TEST(GenericHelp, Layout) {
  {
    Tree t;
    EXPECT_EQ(t.run({"configure", "--help"}), 0);
    // Names are padded to the widest visible name plus one space: "delete" has six letters, so
    // "get" is followed by four spaces.
    EXPECT_EQ(t.out.str(),
              "configure short\n"
              "\nUsage:\n  tarvo configure --profile <name>\n"
              "\nCommands:\n  get    get short\n  set    set short\n  list   list short\n  delete delete short\n"
              "\nUse `configure --help` for more information.\n");
  }
  {
    // The own flag set is empty: no Flags block even though --profile is in force.
    Tree t;
    EXPECT_EQ(t.run({"version", "--help"}), 0);
    // Version has no usage, subcommands, own flags or sample, so only head and tail remain.
    EXPECT_EQ(t.out.str(), "print current version\n\nUse `version --help` for more information.\n");
  }
  {
    Tree t;
    t.root->Run = nullptr;
    // Chinese texts are picked; profile and region have empty Chinese text, so their rows end in
    // padding, and help comes last because EnterCommand adds it after merging. The language is
    // reset right after the run so later tests print English.
    i18n::SetLanguage("zh");
    EXPECT_EQ(t.run({"--help"}), 0);
    i18n::SetLanguage("en");
    EXPECT_EQ(t.out.str(),
              "tarvo 简述\n"
              "\nUsage:\n  tarvo <product>\n"
              "\nCommands:\n  configure configure 简述\n"
              "\nFlags:\n  --profile,-p \n  --region     \n  --help       打印帮助信息\n"
              "\nUse `tarvo --help` for more information.\n");
  }
}

TEST(GenericHelp, AllChildrenHiddenStillPrintsHeading) {
  DisableColor();
  std::ostringstream out, err;
  Context ctx(out, err);
  Command c;
  c.Name = "x";
  c.Short = i18n::T("x short", "");
  auto hidden = leaf("h");
  hidden->Hidden = true;
  c.AddSubCommand(hidden);
  ctx.EnterCommand(&c);
  EXPECT_EQ(c.Execute(ctx, {}), 0);
  // Empty usage sends PrintUsage to the subcommand list and the generic screen lists subcommands
  // again; both times the heading prints though the only child is hidden. With no Run and no
  // arguments Execute shows help and returns 0.
  EXPECT_EQ(out.str(), "x short\n\nCommands:\n\nCommands:\n\nUse `x --help` for more information.\n");
}

}  // namespace tarvo::cli
