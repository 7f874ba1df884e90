#pragma once

// The seven profile flags: which profile and file to use, and per-call
// overrides of single profile fields.

#include "cli/Flag.h"
#include "cli/FlagSet.h"

namespace tarvo::config {

cli::FlagPtr NewProfileFlag();
cli::FlagPtr NewRegionFlag();
cli::FlagPtr NewAccessKeyIdFlag();
cli::FlagPtr NewAccessKeySecretFlag();
cli::FlagPtr NewProtocolFlag();
cli::FlagPtr NewLanguageFlag();
cli::FlagPtr NewConfigurePathFlag();

// Adds the seven flags in the order help lists them.
void AddFlags(cli::FlagSet& fs);

// Adds the flags of a mode's fields, which only `configure` and
// `configure set` take.
void AddConfigureFlags(cli::FlagSet& fs);

// The flag of that name in fs, or null.
cli::Flag* ProfileFlag(cli::FlagSet& fs);
cli::Flag* RegionFlag(cli::FlagSet& fs);
cli::Flag* AccessKeyIdFlag(cli::FlagSet& fs);
cli::Flag* AccessKeySecretFlag(cli::FlagSet& fs);
cli::Flag* ProtocolFlag(cli::FlagSet& fs);
cli::Flag* LanguageFlag(cli::FlagSet& fs);
cli::Flag* ConfigurePathFlag(cli::FlagSet& fs);

}  // namespace tarvo::config
