#pragma once

#include <string>

#include "base/Result.h"

namespace tarvo::cli {

class Context;

// "'name' is not a vaild command", with the current command's nearest subcommands.
tarvo::Error NewInvalidCommandError(const std::string& name, Context& ctx);
// "invalid flag name".
tarvo::Error NewInvalidFlagError(const std::string& name, Context& ctx);
tarvo::Error NewErrorWithTip(const tarvo::Error& err, std::string tip);

}  // namespace tarvo::cli
