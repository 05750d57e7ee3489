#pragma once

// "morvane-query timetable": the stops of a train from the timetable site, as the timetable
// window lists them.

#include <ostream>

#include "query/cli_options.h"

namespace morvane::cli {

int RunTimetableCommand(const CommandOptions& options, const CliContext& context, std::ostream& out,
                        std::ostream& err);

}  // namespace morvane::cli
