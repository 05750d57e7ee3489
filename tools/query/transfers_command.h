#pragma once

// "morvane-query transfers": plans with one change for a route and day whose trains are full.

#include <ostream>

#include "query/cli_options.h"

namespace morvane::cli {

int RunTransfersCommand(const CommandOptions& options, const CliContext& context, std::ostream& out,
                        std::ostream& err);

}  // namespace morvane::cli
