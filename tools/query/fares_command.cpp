#include "query/fares_command.h"

#include <algorithm>

#include "queries/fare_query.h"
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
  const auto format = ParseOutputFormat(options.GetOr("format", "tsv"));
  if (!format) return UsageError(err, std::string(kFormatChoices));
  if (!options.Get("train")) return UsageError(err, "--train CODE is needed: the train whose fares are asked");
  int status = kExitBadUsage;
  auto train = WorkTextArgument(options, "train", "train codes", err, status);
  if (!train) return status;
  *train = TypedTrainCode(*train);
  const std::string train_utf8 = TerminalSafe(Utf8FromAnsi(*train));

  // One client for both requests, as the window has: cookies of the first go with the second.
  FormPostClient client(ClientOptions(options));
  auto tickets = QueryRemainingTickets(options, context, client, err);
  if (const int* failed = std::get_if<int>(&tickets)) return *failed;
  TicketQueryOutcome& outcome = std::get<TicketQueryOutcome>(tickets);

  // The first row of the train is the one the window would choose.
  std::optional<RemainingTicketRow> row;
  bool listed_without_code = false;
  ScanRemainingTicketAnswer(outcome.AnswerText, [&](RemainingTicketCells cells) {
    if (!row && cells[kTrainCodeCell] == *train) row.emplace(cells.begin(), cells.end());
    listed_without_code = listed_without_code || (cells[kTrainCodeCell].empty() && cells[kFirstShownCell] == *train);
  });
  if (!row && listed_without_code) {
    // The code is the caption's part in front of "(": a caption without one gives none to ask with.
    err << "morvane-query: the train " << train_utf8
        << " is listed without a train code (its caption holds no \"(\"), so its fares cannot be asked\n";
    return kExitServiceFailed;
  }
  if (!row) {
    err << "morvane-query: the train " << train_utf8 << " is not in the list of " << TerminalSafe(outcome.From)
        << " to " << TerminalSafe(outcome.To) << " on " << options.GetOr("date", "") << '\n';
    WriteUnlistedStations(outcome.Unlisted, "", err);
    return kExitServiceFailed;
  }

  std::optional<std::string> answer;
  try {
    answer = PostFareQuery(PostThrough(client, context.cancel), TicketServiceBase(options), outcome, (*row)[kTrainCodeCell]);
  } catch (const PostFailure& failure) {
    WriteFailureDetail(failure.what(), err);  // the window's general error report shows just this
    return kExitServiceFailed;
  }
  const auto cells = answer ? ParseFareAnswer(*answer) : std::nullopt;
  if (!cells) {
    err << "获取数据失败！\n";
    return kExitServiceFailed;
  }

  const TStringArray fare_row = FareRowOf((*row)[kFirstShownCell], *cells);
  if (*format == OutputFormat::kJson) {
    const JsonDocument query = {{"command", "fares"},
                                {"date", options.GetOr("date", "")},
                                {"from", outcome.From},
                                {"to", outcome.To},
                                {"train", Utf8FromAnsi(*train)}};
    JsonListWriter list(out, {{"query", query}}, "fares");
    list.Item(FareJson(fare_row));
    list.Finish();
    return kExitSuccess;
  }
  std::vector<std::string> captions;
  TextRow shown;
  for (std::size_t column = 0; column < kShownFareColumns; ++column) {
    captions.push_back(Utf8FromAnsi(FareColumnCaptions()[column]));
    shown.push_back(Utf8FromAnsi(fare_row[column]));
  }
  WriteTable(captions, {shown}, *format, out);
  return kExitSuccess;
}

}  // namespace morvane::cli
