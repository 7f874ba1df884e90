/*
 * Builds the errors the command-line layer reports, as plain text, with suggestions or with a tip;
 * names the user typed pass through EchoText first.
 */
#include "cli/Errors.h"

#include "base/Strings.h"
#include "cli/Command.h"
#include "cli/Context.h"

namespace tarvo::cli {

tarvo::Error NewInvalidCommandError(const std::string& name, Context& ctx) {
  std::vector<std::string> suggestions;
  // Without a current command the error carries no suggestions.
  if (ctx.CurrentCommand() != nullptr) suggestions = ctx.CurrentCommand()->GetSuggestions(name);
  return tarvo::Error::Suggestible("'" + EchoText(name) + "' is not a vaild command", std::move(suggestions));
}

tarvo::Error NewInvalidFlagError(const std::string& name, Context&) {
  return tarvo::Error::Plain("invalid flag " + EchoText(name));
}

tarvo::Error NewMistypedFlagError(const std::string& name, std::vector<std::string> lookalikes) {
  return tarvo::Error::Suggestible("invalid flag " + name, std::move(lookalikes));
}

tarvo::Error NewErrorWithTip(const tarvo::Error& err, std::string tip) {
  // Only err's text is carried over, joined with the tip.
  return tarvo::Error::WithTip(err.text, std::move(tip));
}

}  // namespace tarvo::cli
