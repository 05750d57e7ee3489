#pragma once

// "morvane-query watch": polls the remaining-ticket query of one route and day and writes a line
// for every watched train and seat class that gets tickets back, or train that leaves the answer.

#include <ostream>

#include "query/cli_options.h"

namespace morvane::cli {

// With --until-found: the watch ended (its count of polls, its day, Ctrl+C) before any tickets.
inline constexpr int kExitNotFound = 3;

int RunWatchCommand(const CommandOptions& options, const CliContext& context, std::ostream& out, std::ostream& err);

}  // namespace morvane::cli
