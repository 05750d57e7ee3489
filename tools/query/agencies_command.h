#pragma once

// "morvane-query agencies": the sales agencies of a city, taken from the city list (--city, with
// an optional --filter on the address) or from a station text (--station) as the station menu
// items take it.

#include <ostream>

#include "query/cli_options.h"

namespace morvane::cli {

int RunAgenciesCommand(const CommandOptions& options, const CliContext& context, std::ostream& out,
                       std::ostream& err);

}  // namespace morvane::cli
