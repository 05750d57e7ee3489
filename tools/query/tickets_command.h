#pragma once

// "morvane-query tickets": the remaining-ticket query, run the way the main window runs it.

#include <ostream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "queries/route_and_day.h"
#include "queries/typed_queries.h"
#include "query/cli_options.h"

namespace morvane::cli {

// --date, --from and --to checked (CheckRouteAndDayText), their notes written to err.
struct CheckedTicketQuery {
  RouteAndDay Route;
  std::vector<std::string> Unlisted;  // UTF-8: the names the station list does not hold
};

// On a failure the message is written to err and the exit status returned instead.
// latest_day_ahead: how far after today --date may lie (a watch may wait for a day's sale).
std::variant<CheckedTicketQuery, int> CheckTicketQuery(const CommandOptions& options, const CliContext& context,
                                                       std::ostream& err, int latest_day_ahead = kQueryDayCount - 1);

// The words of a failed remaining-ticket exchange on err (the service asked is --service);
// returns the exit status.
int WriteTicketFailure(const QueryFailure& failure, const CheckedTicketQuery& query, const CommandOptions& options,
                       std::ostream& err);

// After a failed or empty answer, a note for each station of unlisted (UTF-8) that it is not in
// the station list, followed by what: the service may not know it either, which "获取数据失败！"
// alone would not tell.
void WriteUnlistedStations(const std::vector<std::string>& unlisted, std::string_view what, std::ostream& err);

int RunTicketsCommand(const CommandOptions& options, const CliContext& context, std::ostream& out,
                      std::ostream& err);

}  // namespace morvane::cli
