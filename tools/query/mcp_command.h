#pragma once

// "morvane-query mcp": the Model Context Protocol server over standard input and output.

#include <ostream>

#include "query/cli_options.h"

namespace morvane::cli {

int RunMcpCommand(const CommandOptions& options, const CliContext& context, std::ostream& out, std::ostream& err);

}  // namespace morvane::cli
