/*
 * Checks the command line in two steps, the train code and then the ticket query, before anything
 * is asked of the service. One QueryFares call then gives either a fare row or a failure, held in
 * one variant. A failure becomes a message on err and a failing exit status; a row goes to out as
 * a one-item JSON list or a one-row table. Texts are kept in the ANSI encoding for the query and
 * turned into UTF-8 for output.
 */
#include "query/fares_command.h"

#include <algorithm>

#include "queries/fare_query.h"
#include "queries/typed_queries.h"
#include "queries/service_requests.h"
#include "query/service_argument.h"
#include "query/table_output.h"
#include "query/text_argument.h"
#include "query/tickets_command.h"
#include "query/typed_rows.h"
#include "web/text_primitives.h"

namespace morvane::cli {

namespace {

// The fare list shows 12 columns; the 13th is hidden.
constexpr std::size_t kShownFareColumns = 12;

}  // namespace

int RunFaresCommand(const CommandOptions& options, const CliContext& context, std::ostream& out, std::ostream& err) {
  const OutputFormat format = options.Values.Format;
  if (!options.Get("train")) return UsageError(err, "--train CODE is needed: the train whose fares are asked");
  // When WorkTextArgument yields no text, this is returned unchanged as the exit status.
  int status = kExitBadUsage;
  auto train = WorkTextArgument(options, "train", "train codes", err, status);
  if (!train) return status;
  *train = TypedTrainCode(*train);
  // For messages on err only. The JSON branch converts the code afresh without TerminalSafe, since
  // AppendJson escapes control characters itself.
  const std::string train_utf8 = TerminalSafe(Utf8FromAnsi(*train));

  auto checked = CheckTicketQuery(options, context, err);
  // An int here is an exit status already decided by the check, so it is passed on as it stands.
  if (const int* failed = std::get_if<int>(&checked)) return *failed;
  const CheckedTicketQuery& query = std::get<CheckedTicketQuery>(checked);
  const std::string from = Utf8FromAnsi(query.Route.From);
  const std::string to = Utf8FromAnsi(query.Route.To);

  // One client for both requests, as the window has: cookies of the first go with the second.
  FormPostClient client(ClientOptions(options));
  auto result = QueryFares(PostThrough(client), TicketServiceBase(options), query.Route, *train);
  // Each path through this block returns, so the std::get for the row further down never meets a
  // failure.
  if (const auto* failure = std::get_if<QueryFailure>(&result)) {
    switch (failure->Kind) {
      case QueryFailureKind::kTrainListedWithoutCode:
        // The code is the caption's part in front of "(": a caption without one gives none to ask with.
        err << "morvane-query: the train " << train_utf8
            << " is listed without a train code (its caption holds no \"(\"), so its fares cannot be asked\n";
        return kExitServiceFailed;
      case QueryFailureKind::kTrainNotListed:
        err << "morvane-query: the train " << train_utf8 << " is not in the list of " << TerminalSafe(from) << " to "
            << TerminalSafe(to) << " on " << options.GetOr("date", "") << '\n';
        WriteUnlistedStations(query.Unlisted, "", err);
        return kExitServiceFailed;
      default:
        break;
    }
    // Tested after the switch, so the two train failures keep their own messages whatever step
    // they carry.
    if (failure->Step == QueryStep::kTickets) return WriteTicketFailure(*failure, query, options, err);
    // The window's general error report shows just the detail of a failed exchange.
    if (failure->Kind == QueryFailureKind::kExchangeFailed || failure->Kind == QueryFailureKind::kCancelled) {
      WriteFailureDetail(failure->Detail, err);
    } else {
      err << "获取数据失败！\n";
    }
    return kExitServiceFailed;
  }
  const FareRow& fare_row = std::get<FareRow>(result);
  if (format == OutputFormat::kJson) {
    // Inside this block the name query means this JSON object and hides the checked ticket query.
    const JsonDocument query = {{"command", "fares"},
                                {"date", options.GetOr("date", "")},
                                {"from", from},
                                {"to", to},
                                {"train", Utf8FromAnsi(*train)}};
    JsonListWriter list(out, {{"query", query}}, "fares");
    list.Item(FareJson(fare_row));
    list.Finish();
    return kExitSuccess;
  }
  std::vector<std::string> captions;
  TextRow shown;
  // Captions and cells are paired by index, 0 to 11, so both need the same column order.
  for (std::size_t column = 0; column < kShownFareColumns; ++column) {
    captions.push_back(Utf8FromAnsi(FareColumnCaptions()[column]));
    shown.push_back(Utf8FromAnsi(fare_row.Cells[column]));
  }
  WriteTable(captions, {shown}, format, out);
  return kExitSuccess;
}

}  // namespace morvane::cli
