#pragma once

#include "cli/FlagSet.h"

namespace tarvo::openapi {

// Adds --dryrun: print the signed request instead of sending it.
void AddFlags(cli::FlagSet& fs);

}  // namespace tarvo::openapi
