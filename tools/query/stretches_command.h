#pragma once

// "morvane-query stretches": a longer stretch of the same train with seats, when the wanted one
// is sold out.

#include <ostream>

#include "query/cli_options.h"

namespace morvane::cli {

int RunStretchesCommand(const CommandOptions& options, const CliContext& context, std::ostream& out,
                        std::ostream& err);

}  // namespace morvane::cli
