#pragma once

// "morvane-query stations TEXT": the names of the station list that a script may pass as --from
// and --to.

#include <ostream>

#include "query/cli_options.h"

namespace morvane::cli {

int RunStationsCommand(const CommandOptions& options, const CliContext& context, std::ostream& out,
                       std::ostream& err);

}  // namespace morvane::cli
