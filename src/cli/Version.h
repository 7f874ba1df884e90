/*
 * Declares the program's version string and the factory for the command that prints it.
 */
#pragma once

#include "cli/Command.h"

namespace tarvo::cli {

inline constexpr const char* Version = "0.0.2";

CommandPtr NewVersionCommand();

}  // namespace tarvo::cli
