#pragma once

#include <string>
#include <vector>

#include "base/Result.h"

namespace tarvo::cli {

class Context;

// "'name' is not a vaild command", with the current command's nearest subcommands.
tarvo::Error NewInvalidCommandError(const std::string& name, Context& ctx);
// "invalid flag name".
tarvo::Error NewInvalidFlagError(const std::string& name, Context& ctx);
// "invalid flag name" for a free-form flag that is a slip of one of the
// program's own flags (LookalikeFlags), with those flags as suggestions.
tarvo::Error NewMistypedFlagError(const std::string& name, std::vector<std::string> lookalikes);
tarvo::Error NewErrorWithTip(const tarvo::Error& err, std::string tip);

}  // namespace tarvo::cli
