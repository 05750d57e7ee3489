#pragma once

// "morvane-query fares": the remaining-ticket query, then the fares of the first row whose train
// code is --train, as a user selecting that row and choosing "查询票价" would.

#include <ostream>

#include "query/cli_options.h"

namespace morvane::cli {

int RunFaresCommand(const CommandOptions& options, const CliContext& context, std::ostream& out, std::ostream& err);

}  // namespace morvane::cli
