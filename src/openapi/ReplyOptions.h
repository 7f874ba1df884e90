#pragma once

// What the caller asked to be done with a reply: pick values out of it, print
// it in another form, gather every page of a list, or repeat the call until
// the reply meets a condition. The flags are hidden from help and completion;
// their values are all checked here, before anything is signed or sent.

#include <optional>
#include <string>

#include "base/Result.h"
#include "cli/FlagSet.h"
#include "jmespath/Jmespath.h"
#include "output/Formats.h"

namespace tarvo::openapi {

struct WaitOptions {
  jmespath::Expression until;
  std::string untilText;    // the expression as typed, for the timeout message
  double interval = 5;      // seconds
  double timeout = 600;     // seconds
  std::string timeoutText;  // the timeout as typed, for the timeout message
};

struct ReplyOptions {
  std::optional<jmespath::Expression> query;
  output::Format format = output::Format::kJson;
  bool allPages = false;
  std::optional<WaitOptions> wait;
  // --query or --output was given: the caller wants a result of a known
  // shape on standard output, and nothing else there.
  bool shaped = false;
};

// Adds --query, --output, --all-pages, --wait-until, --wait-interval and
// --wait-timeout, all hidden.
void AddReplyFlags(cli::FlagSet& fs);

// Reads and checks the flags of AddReplyFlags. An error names the flag:
// "--query: syntax error at column 3: ...", "--output: ...".
Result<ReplyOptions> ReadReplyOptions(const cli::FlagSet& fs);

// Seconds as a decimal number with an optional fraction, greater than 0 and
// at most a billion; nothing for any other text.
std::optional<double> ParseSeconds(const std::string& text);

}  // namespace tarvo::openapi
