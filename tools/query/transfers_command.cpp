/*
 * Searches for journeys with one change and writes the direct trains and plans found to out, with
 * progress and a summary on err. The route and day pass the same check as in the tickets command,
 * and the options then fill a request that SearchTransfers works through, reporting each query as
 * it goes. A search that fails after its first query still has its partial result written, and the
 * failure shows in the last line and the exit status.
 */
#include "query/transfers_command.h"

#include "queries/paced_requests.h"
#include "queries/transfer_plans.h"
#include "query/service_argument.h"
#include "query/table_output.h"
#include "query/tickets_command.h"
#include "query/transfer_rows.h"
#include "query/typed_rows.h"

namespace morvane::cli {

int RunTransfersCommand(const CommandOptions& options, const CliContext& context, std::ostream& out,
                        std::ostream& err) {
  auto checked = CheckTicketQuery(options, context, err);
  if (const int* status = std::get_if<int>(&checked)) return *status;
  const CheckedTicketQuery& query = std::get<CheckedTicketQuery>(checked);

  TransferSearchRequest request;
  request.Route = query.Route;
  // Of the shared ticket filter, the seat classes and the limit are what the search takes over.
  request.SeatClasses = options.Values.Filter.SeatClasses;
  if (options.Values.Filter.Limit) request.Limit = *options.Values.Filter.Limit;
  // Without --min-change the request keeps the minimum it was made with.
  if (const auto text = options.Get("min-change")) {
    const auto minutes = ParseChangeMinutes(*text);
    if (!minutes) {
      return UsageError(err, "--min-change takes a whole number of minutes from 1 to " +
                                 std::to_string(kLongestChangeMinutes));
    }
    request.MinimumChange = *minutes;
  }
  // Counted from today and not from the day asked; this is the same bound CheckTicketQuery sets by
  // default for --date. With today as day 1, it is day kQueryDayCount.
  request.LastDayOnSale = AddDays(StartDay(context), kQueryDayCount - 1);

  FormPostClient client(ClientOptions(options));
  const TransferSearch search = SearchTransfers(
      PostThrough(client), TicketServiceBase(options), request, SystemPacingClock(), nullptr,
      [&](std::size_t done, std::size_t total, const TransferQuery& asked) {
        err << "morvane-query: [" << done << "/" << total << "] " << TerminalSafe(TransferQueryLine(asked)) << '\n'
            << std::flush;
      });

  // With at most one query made there is no partial result worth printing, so the failure is told
  // as the tickets command tells it and out stays empty.
  if (search.Failure && search.Queries.size() <= 1) return WriteTicketFailure(*search.Failure, query, options, err);

  if (options.Values.Format == OutputFormat::kJson) {
    WriteJsonDocument(TransferSearchJson(TransferQueryJson(options.GetOr("date", ""), request), search), out);
  } else {
    WriteTable(TransferTableCaptions(), TransferTableRows(search), options.Values.Format, out);
  }

  if (!search.Direct.empty()) {
    err << "morvane-query: " << search.Direct.size()
        << (search.Direct.size() == 1 ? " direct train has seats; it is listed first\n"
                                      : " direct trains have seats; they are listed first\n");
  }
  // No change station is tested before no plan, since without a station the lack of plans needs no
  // further explanation.
  if (search.Stations.empty()) {
    err << "morvane-query: no change station: the station list places no station between "
        << TerminalSafe(Utf8FromAnsi(query.Route.From)) << " and " << TerminalSafe(Utf8FromAnsi(query.Route.To))
        << '\n';
  } else if (search.Plans.empty()) {
    err << "morvane-query: no plan with one change has seats";
    if (!request.SeatClasses.empty()) err << " in the classes asked";
    err << '\n';
  } else {
    err << "morvane-query: " << search.Plans.size() << " plans with one change\n";
  }
  err << "morvane-query: " << search.Requests << " requests of at most " << kTransferRequestBudget;
  if (search.BudgetSpent) err << "; the budget is spent, and the queries still wanted were not asked";
  err << '\n';
  // The result is already on out here; the status tells a script that it may be incomplete.
  if (!search.Failure) return kExitSuccess;
  err << "morvane-query: the search stopped: " << TicketDayFailureText(*search.Failure) << '\n';
  return kExitServiceFailed;
}

}  // namespace morvane::cli
