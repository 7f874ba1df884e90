#pragma once

// `tarvo configure` and its subcommands get, set, list and delete.

#include <cstddef>
#include <istream>
#include <ostream>
#include <string>

#include "base/Result.h"
#include "base/Strings.h"
#include "base/World.h"
#include "cli/Command.h"

namespace tarvo::config {

// Answers to the prompts are read from *world.in, one line each. The
// commands keep a reference to world: it must outlive them.
cli::CommandPtr NewConfigureCommand(const World& world);
cli::CommandPtr NewConfigureGetCommand(const World& world);
cli::CommandPtr NewConfigureSetCommand(const World& world);
cli::CommandPtr NewConfigureListCommand(const World& world);
cli::CommandPtr NewConfigureDeleteCommand(const World& world);

// Asks for the keys, region, protocol and language of one profile, makes it
// current and saves the configuration (the profile goes into the file as it
// is when the answers are in, under the configuration's lock).
Status doConfigure(const World& world, cli::Context& ctx, const std::string& profileName);

// The next line of in without its line end (and a carriage return before
// it), or defaultValue for an empty line, the end of input, a read error, or
// a line that with its line end does not fit in kMaxInputLine bytes.
std::string ReadInput(std::istream& in, const std::string& defaultValue);
inline constexpr size_t kMaxInputLine = 65536;

// The one masking rule for credentials on screen (base/Strings.h).
using tarvo::MosaicString;
// The last lastChars bytes, or one "*" per byte when s is not longer.
std::string GetLastChars(const std::string& s, size_t lastChars);

// Each reports its own errors and then returns Error::Reported(), except
// that set and delete return the error of a lock they cannot get.
Status doConfigureGet(const World& world, cli::Context& ctx, const cli::Args& args);
Status doConfigureSet(const World& world, std::ostream& w, cli::FlagSet& flags);
Status doConfigureList(const World& world, std::ostream& w);
Status doConfigureDelete(const World& world, cli::Context& ctx, const std::string& profileName);

}  // namespace tarvo::config
