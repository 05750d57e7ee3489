#pragma once

// A search for plans with one change as JSON and as table rows, for the transfers command and the
// MCP tool alike. Texts are UTF-8; the trains are the tickets command's train objects.

#include <string>
#include <vector>

#include "queries/transfer_plans.h"
#include "query/json_output.h"

namespace morvane::cli {

// The "query" member: the command, the day as asked, the stations as they went out, the classes
// wanted, the shortest change and the limit.
JsonDocument TransferQueryJson(std::string_view date, const TransferSearchRequest& request);

// The whole result after query: the direct trains with seats, the change stations, the plans, the
// requests made and each query's outcome.
JsonDocument TransferSearchJson(const JsonDocument& query, const TransferSearch& search);

// The table's captions and a line a leg: a direct train ("直达", no change) or each leg of a plan
// under its number.
std::vector<std::string> TransferTableCaptions();
std::vector<std::vector<std::string>> TransferTableRows(const TransferSearch& search);

// "北京-济南 2031-05-01: 23 trains" or the query's failure, for a progress line.
std::string TransferQueryLine(const TransferQuery& query);

}  // namespace morvane::cli
