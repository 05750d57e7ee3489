#pragma once

// "morvane-query tickets": the remaining-ticket query, run the way the main window runs it.

#include <ostream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "queries/remaining_ticket_query.h"
#include "queries/service_requests.h"
#include "query/cli_options.h"
#include "web/form_post_client.h"

namespace morvane::cli {

// What a successful remaining-ticket query leaves for follow-up queries (working text): the
// query as it went out and its answer.
struct TicketQueryOutcome : TicketQuery {
  std::string AnswerText;  // trimmed, not the refusal; cut with ScanRemainingTicketAnswer
  std::string From;        // the stations asked for, UTF-8
  std::string To;
  std::vector<std::string> Unlisted;  // those of them the station list does not hold
};

// --date, --from and --to checked: the day, the station names as they go out (working text,
// trimmed, a pinyin resolved) and the query as it goes out.
struct CheckedTicketQuery {
  CivilDate Date;
  std::string From;
  std::string To;
  std::vector<std::string> Unlisted;  // UTF-8: the names the station list does not hold
  TicketQuery Query;
};

// On a failure the message is written to err and the exit status returned instead.
std::variant<CheckedTicketQuery, int> CheckTicketQuery(const CommandOptions& options, const CliContext& context,
                                                       std::ostream& err);

// Checks --date, --from and --to and posts the query to --service. On a failure the message is written to err and the exit status returned instead.
std::variant<TicketQueryOutcome, int> QueryRemainingTickets(const CommandOptions& options, const CliContext& context,
                                                            FormPostClient& client, std::ostream& err);

// After a failed or empty answer, a note for each station of unlisted (UTF-8) that it is not in
// the station list, followed by what: the service may not know it either, which "获取数据失败！"
// alone would not tell.
void WriteUnlistedStations(const std::vector<std::string>& unlisted, std::string_view what, std::ostream& err);

int RunTicketsCommand(const CommandOptions& options, const CliContext& context, std::ostream& out,
                      std::ostream& err);

}  // namespace morvane::cli
