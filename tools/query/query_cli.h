#pragma once

// morvane-query: the headless client of the ticket queries. All arguments and output are UTF-8.

#include <ostream>
#include <string>
#include <vector>

#include "query/cli_options.h"

namespace morvane::cli {

// args: the command line without the program name. Writes results to out and messages to err;
// returns the exit status (0 success, 1 the service failed or refused, 2 bad usage or input).
int RunQueryCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                const CliContext& context);

}  // namespace morvane::cli
