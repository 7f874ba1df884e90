#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/Result.h"
#include "base/World.h"
#include "catalogue/Index.h"
#include "catalogue/Reader.h"
#include "cli/Command.h"
#include "cli/Context.h"
#include "http/HttpTransport.h"
#include "openapi/Commando.h"

namespace tarvo::app {

// The program's command tree and the one context it runs in, for one process.
struct RootCommand {
  std::unique_ptr<openapi::Commando> commando;
  std::shared_ptr<cli::Command> command;
  std::unique_ptr<cli::Context> context;

  // Runs the arguments after the program name; the exit status.
  int Execute(const std::vector<std::string>& args) { return command->Execute(*context, args); }
};

// The catalogue a program ships: its files, and the index built from them
// at build time. Without an index the files are decoded at start-up.
struct Catalogue {
  std::shared_ptr<const catalogue::Reader> reader;
  const catalogue::Index* index = nullptr;
};

// Builds the root command `tarvo` over world and the catalogue, in start-up
// order: colour off, the current profile loaded and its language set, the
// dispatcher with the catalogue, the root with its flags, the context
// entered, a pending completion request, then the subcommands. A
// configuration file that cannot be used does not stop it: help then starts
// with a warning naming the file, and each API call decides (Commando). API
// calls send through transports newTransport makes; a run given none must
// make no call (std::bad_function_call).
Result<RootCommand> NewRootCommand(const World& world, Catalogue catalogue, http::TransportFactory newTransport = {});

// NewRootCommand and Execute; a root command that cannot be built is
// reported on world.err and ends the run with status 1.
int Run(const World& world, Catalogue catalogue, http::TransportFactory newTransport,
        const std::vector<std::string>& args);

}  // namespace tarvo::app
