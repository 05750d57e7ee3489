#pragma once

// The filters and the order a script may ask of the ticket list, read from the command line; the
// core's TicketFilter applies them to the parsed rows, the same in every output format.

#include <string>
#include <variant>

#include "queries/ticket_filter.h"
#include "query/cli_options.h"

namespace morvane::cli {

// The filter of --type, --depart-after, --depart-before, --arrive-before, --seat, --sort,
// --reverse and --limit, or the usage message for the first bad value (naming what is allowed).
std::variant<TicketFilter, std::string> ParseTicketFilter(const CommandOptions& options);

}  // namespace morvane::cli
