#pragma once

// "morvane-query tickets": the remaining-ticket query, run the way the main window runs it.

#include <ostream>
#include <string>
#include <variant>

#include "queries/remaining_ticket_query.h"
#include "queries/service_requests.h"
#include "query/cli_options.h"
#include "web/form_post_client.h"

namespace morvane::cli {

// What a successful remaining-ticket query leaves for follow-up queries (working text): the
// query as it went out and its answer.
struct TicketQueryOutcome : TicketQuery {
  std::string AnswerText;  // trimmed, not the refusal; cut with ScanRemainingTicketAnswer
};

// --date, --from and --to checked: the day, the trimmed station names (working text) and the
// query as it goes out.
struct CheckedTicketQuery {
  CivilDate Date;
  std::string From;
  std::string To;
  TicketQuery Query;
};

// On a failure the message is written to err and the exit status returned instead.
std::variant<CheckedTicketQuery, int> CheckTicketQuery(const CommandOptions& options, const CliContext& context,
                                                       std::ostream& err);

// Checks --date, --from and --to and posts the query to --service. On a failure the message is written to err and the exit status returned instead.
std::variant<TicketQueryOutcome, int> QueryRemainingTickets(const CommandOptions& options, const CliContext& context,
                                                            FormPostClient& client, std::ostream& err);

int RunTicketsCommand(const CommandOptions& options, const CliContext& context, std::ostream& out,
                      std::ostream& err);

}  // namespace morvane::cli
