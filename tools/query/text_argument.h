#pragma once

// Arguments that go to the service: UTF-8 on the command line, working text (GBK) for the queries.

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "queries/route_and_day.h"
#include "query/cli_options.h"

namespace morvane::cli {

// --name as working text, untrimmed (empty when not given). A value that is not UTF-8, or holds a
// character without a GBK form (it would go out as "?"), is a usage error, already written with
// what names the value ("station names"); status then holds the exit status.
std::optional<std::string> WorkTextArgument(const CommandOptions& options, std::string_view name,
                                            std::string_view what, std::ostream& err, int& status);

// A station text given as --name (working text, trimmed, not empty), read by CheckStationName:
// its note goes to err, a problem is a usage error (nothing returned, status set). A name the
// list does not hold stays; unlisted, when given, then gets it in UTF-8.
std::optional<std::string> ResolveStationArgument(std::string_view name, const std::string& station,
                                                  std::ostream& err, int& status,
                                                  std::vector<std::string>* unlisted);

// "morvane-query: note: NOTE", made safe for the terminal.
void WriteNote(std::string_view note, std::ostream& err);

}  // namespace morvane::cli
