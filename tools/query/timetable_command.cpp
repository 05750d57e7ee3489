/*
 * Fetches the stops of one train and writes them as a table or as JSON while the page is being
 * read. The writer for the chosen format is made by the first stop, so a query that yields no stop
 * leaves out empty and is told on err alone. The result is either a failure or the number of
 * stops, and zero stops counts as a failure too.
 */
#include "query/timetable_command.h"

#include <optional>
#include <string>
#include <vector>

#include "queries/remaining_ticket_query.h"
#include "queries/service_requests.h"
#include "queries/typed_queries.h"
#include "query/service_argument.h"
#include "query/table_output.h"
#include "query/text_argument.h"
#include "query/typed_rows.h"
#include "timetable/timetable_parser.h"
#include "web/form_post_client.h"
#include "web/text_primitives.h"

namespace morvane::cli {

int RunTimetableCommand(const CommandOptions& options, const CliContext&, std::ostream& out, std::ostream& err) {
  const OutputFormat format = options.Values.Format;
  int status = kExitBadUsage;
  auto code = WorkTextArgument(options, "train", "train codes", err, status);
  if (!code) return status;
  *code = TypedTrainCode(*code);
  // Untrimmed, so blanks only go out as an empty code, as the window sends them.
  if (code->empty()) return UsageError(err, "请输入车次！！ (--train CODE)");

  FormPostClient client(ClientOptions(options));
  std::vector<std::string> captions;
  // Captions are turned into UTF-8 here, while the cells below go to the table as the stop holds
  // them.
  for (const std::string& caption : TimetableColumnCaptions()) captions.push_back(Utf8FromAnsi(caption));
  // Rows go out as they are cut; the table starts with the first, as the no-data result comes first.
  std::optional<TableWriter> table;
  std::optional<JsonListWriter> list;
  const JsonDocument head = {{"query", {{"command", "timetable"}, {"train", Utf8FromAnsi(*code)}}}};
  const std::string timetable_base = options.GetOr("timetable-service", "");
  // The callback runs once for a stop, and the table and the list are never both made, as the
  // format stays the same throughout.
  const auto result = QueryTimetable(PostThrough(client), timetable_base, *code, [&](const TimetableStop& stop) {
    if (format == OutputFormat::kJson) {
      if (!list) list.emplace(out, head, "stops");
      list->Item(TimetableStopJson(stop));
      return;
    }
    if (!table) table.emplace(captions, format, out);
    table->Row(std::array<std::string_view, 8>{stop.TrainCode, stop.StopNumberText, stop.Station, stop.Arrive,
                                               stop.Depart, stop.StopText, stop.RunningTime, stop.DistanceText});
  });
  if (const auto* failure = std::get_if<QueryFailure>(&result)) {
    // A failed exchange has its own message and detail; the other kinds share the message for a
    // train without data.
    if (failure->Kind == QueryFailureKind::kExchangeFailed) {
      err << "获取数据失败！\n";
      WriteFailureDetail(failure->Detail, err);
      return kExitServiceFailed;
    }
    err << "没有该趟次数据！\n";
    if (failure->Kind == QueryFailureKind::kNotThisAnswer) {
      err << "morvane-query: the answer of " << TimetableAddress(timetable_base, *code)
          << " is not a timetable page: is --timetable-service the timetable site?\n";
    }
    return kExitServiceFailed;
  }
  // No stop means that neither writer was made, so there is nothing to finish before returning.
  if (std::get<std::size_t>(result) == 0) {
    err << "没有该趟次数据！\n"
        << "morvane-query: the timetable site lists no stops for the train " << TerminalSafe(Utf8FromAnsi(*code))
        << '\n';
    return kExitServiceFailed;
  }
  // At least one stop was written by now, so exactly one of the two writers exists and needs its
  // ending.
  if (table) table->Finish();
  if (list) list->Finish();
  return kExitSuccess;
}

}  // namespace morvane::cli
