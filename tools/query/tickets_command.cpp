#include "query/tickets_command.h"

#include <algorithm>

#include "queries/query_dates.h"
#include "queries/ticket_facts.h"
#include "queries/service_requests.h"
#include "query/date_argument.h"
#include "query/service_argument.h"
#include "query/table_output.h"
#include "query/text_argument.h"
#include "query/ticket_filter.h"
#include "query/typed_rows.h"
#include "web/text_primitives.h"

namespace morvane::cli {

namespace {

// The list shows the caption and cells 3..16; the hidden train code is not printed.
constexpr std::size_t kShownColumns = 15;

// The trimmed working text of --from or --to, or the usage error already written (status).
std::optional<std::string> StationArgument(const CommandOptions& options, std::string_view name,
                                           std::ostream& err, int& status) {
  auto text = WorkTextArgument(options, name, "station names", err, status);
  if (text) *text = TrimBlanks(*text);
  return text;
}

}  // namespace

void WriteUnlistedStations(const std::vector<std::string>& unlisted, std::string_view what, std::ostream& err) {
  for (const std::string& station : unlisted) {
    err << "morvane-query: note: \"" << TerminalSafe(station) << "\" is not in the station list" << what
        << " (the stations command finds the list's names)\n";
  }
}

std::variant<CheckedTicketQuery, int> CheckTicketQuery(const CommandOptions& options, const CliContext& context,
                                                       std::ostream& err) {
  const auto date_text = options.Get("date");
  if (!date_text) return UsageError(err, "请选择查询日期！ (--date YYYY-MM-DD)");
  const auto date = ParseDateArgument(*date_text);
  if (!date) return UsageError(err, "invalid date \"" + *date_text + "\", expected YYYY-MM-DD");
  const CivilDate today = StartDay(context);
  const CivilDate last_day = AddDays(today, kQueryDayCount - 1);
  if (*date < today || *date > last_day) {
    return UsageError(err, "--date " + *date_text + " is not a day the service sells: choose one from " +
                               IsoDate(today) + " to " + IsoDate(last_day));
  }

  CheckedTicketQuery checked;
  checked.Date = *date;
  checked.Query.QueryMonth = TwoDigits(date->Month);
  checked.Query.QueryDay = TwoDigits(date->Day);

  int status = kExitBadUsage;
  const auto from = StationArgument(options, "from", err, status);
  if (!from) return status;
  const auto to = StationArgument(options, "to", err, status);
  if (!to) return status;
  if (from->empty()) return UsageError(err, "请填写发站！！ (--from STATION)");
  if (to->empty()) return UsageError(err, "请填写到站！！ (--to STATION)");
  auto from_station = ResolveStationArgument("from", *from, err, status, &checked.Unlisted);
  if (!from_station) return status;
  auto to_station = ResolveStationArgument("to", *to, err, status, &checked.Unlisted);
  if (!to_station) return status;
  // A station the lists do not offer is still asked for; the note tells a mistyped name from a
  // service failure.
  for (const std::string& station : checked.Unlisted) {
    err << "morvane-query: note: \"" << TerminalSafe(station)
        << "\" is not in the station list; asking the service anyway\n";
  }
  checked.From = std::move(*from_station);
  checked.To = std::move(*to_station);
  checked.Query.FromStationEncoded = EncodeQueryValue(checked.From);
  checked.Query.ToStationEncoded = EncodeQueryValue(checked.To);
  return checked;
}

std::variant<TicketQueryOutcome, int> QueryRemainingTickets(const CommandOptions& options, const CliContext& context,
                                                            FormPostClient& client, std::ostream& err) {
  auto checked = CheckTicketQuery(options, context, err);
  if (const int* status = std::get_if<int>(&checked)) return *status;
  CheckedTicketQuery& query = std::get<CheckedTicketQuery>(checked);
  TicketQueryOutcome outcome;
  static_cast<TicketQuery&>(outcome) = query.Query;
  outcome.From = Utf8FromAnsi(query.From);
  outcome.To = Utf8FromAnsi(query.To);
  outcome.Unlisted = std::move(query.Unlisted);

  std::optional<std::string> answer;
  try {
    answer = PostRemainingTicketQuery(PostThrough(client, context.cancel), TicketServiceBase(options), outcome);
  } catch (const PostFailure& failure) {
    err << "获取数据失败！\n";
    WriteFailureDetail(failure.what(), err);
    WriteUnlistedStations(outcome.Unlisted, ", perhaps the service does not know it either", err);
    return kExitServiceFailed;
  }
  if (!answer) {
    err << "获取数据失败！\n";
    WriteUnlistedStations(outcome.Unlisted, ", perhaps the service does not know it either", err);
    return kExitServiceFailed;
  }
  if (!HoldsRemainingTicketMarks(*answer)) {
    err << "获取数据失败！\n"
        << "morvane-query: the answer of " << RemainingTicketAddress(TicketServiceBase(options))
        << " is not a remaining-ticket answer: is --service the ticket query service?\n";
    return kExitServiceFailed;
  }
  outcome.AnswerText = std::move(*answer);
  return outcome;
}

namespace {

// Where the rows go: a table for TSV and CSV, typed objects for JSON.
class TicketRowSink final {
 public:
  TicketRowSink(OutputFormat format, const JsonDocument& head, std::ostream& out) {
    if (format == OutputFormat::kJson) {
      json_.emplace(out, head, "trains");
      return;
    }
    const auto& all_captions = RemainingTicketColumnCaptions();
    for (std::size_t i = 0; i < std::min(kShownColumns, all_captions.size()); ++i) {
      captions_.push_back(Utf8FromAnsi(all_captions[i]));
    }
    table_.emplace(captions_, format, out);
  }

  void Row(RemainingTicketCells cells) {
    if (json_) {
      json_->ItemWrittenBy([&](std::string& buffer) { AppendTicketJson(buffer, cells, scratch_); });
    } else {
      table_->Row(cells.subspan(kFirstShownCell, kShownColumns));
    }
  }

  void Finish(std::size_t trains_in_answer) {
    if (json_) json_->Finish({{"trains_in_answer", trains_in_answer}});
    if (table_) table_->Finish();
  }

 private:
  std::vector<std::string> captions_;
  std::string scratch_;
  std::optional<TableWriter> table_;
  std::optional<JsonListWriter> json_;
};

JsonDocument TicketQueryJson(const CommandOptions& options, const TicketQueryOutcome& outcome,
                             const TicketFilter& filter) {
  JsonDocument query = {
      {"command", "tickets"}, {"date", options.GetOr("date", "")}, {"from", outcome.From}, {"to", outcome.To}};
  if (!filter.Narrows() && !filter.Reorders()) return query;
  JsonDocument asked = JsonDocument::object();
  if (!filter.Types.empty()) {
    asked["types"] = JsonDocument::array();
    for (const char type : filter.Types) asked["types"].push_back(std::string(1, type));
  }
  const auto clock = [](int minutes) { return TwoDigits(minutes / 60) + ":" + TwoDigits(minutes % 60); };
  if (filter.DepartAfter) asked["depart_after"] = clock(*filter.DepartAfter);
  if (filter.DepartBefore) asked["depart_before"] = clock(*filter.DepartBefore);
  if (filter.ArriveBefore) asked["arrive_before"] = clock(*filter.ArriveBefore);
  if (!filter.SeatClasses.empty()) {
    asked["seat_classes"] = JsonDocument::array();
    for (const std::size_t seat : filter.SeatClasses) asked["seat_classes"].push_back(kSeatClasses[seat].Key);
  }
  constexpr const char* kOrderNames[] = {"service", "depart", "arrive", "duration"};
  asked["sort"] = kOrderNames[static_cast<int>(filter.Order)];
  asked["reverse"] = filter.Reverse;
  if (filter.Limit) asked["limit"] = *filter.Limit;
  query["filter"] = std::move(asked);
  return query;
}

}  // namespace

int RunTicketsCommand(const CommandOptions& options, const CliContext& context, std::ostream& out,
                      std::ostream& err) {
  const auto format = ParseOutputFormat(options.GetOr("format", "tsv"));
  if (!format) return UsageError(err, std::string(kFormatChoices));
  auto parsed_filter = ParseTicketFilter(options);
  if (const std::string* problem = std::get_if<std::string>(&parsed_filter)) return UsageError(err, *problem);
  const TicketFilter& filter = std::get<TicketFilter>(parsed_filter);

  FormPostClient client(ClientOptions(options));
  auto result = QueryRemainingTickets(options, context, client, err);
  if (const int* status = std::get_if<int>(&result)) return *status;
  TicketQueryOutcome& outcome = std::get<TicketQueryOutcome>(result);
  std::string& answer = outcome.AnswerText;

  const std::string caption = Utf8FromAnsi(RemainingTicketCaption(answer));
  err << TerminalSafe(caption) << '\n';
  const JsonDocument head = {{"query", TicketQueryJson(options, outcome, filter)}, {"caption", caption}};
  TicketRowSink sink(*format, head, out);
  std::size_t trains = 0;
  std::size_t shown = 0;
  if (filter.Reorders()) {
    // Sorting needs every kept row at hand; only these rows are kept.
    std::vector<RemainingTicketRow> rows;
    ScanRemainingTicketAnswer(answer, [&](RemainingTicketCells cells) {
      ++trains;
      if (filter.Keeps(cells)) rows.emplace_back(cells.begin(), cells.end());
    });
    std::vector<std::string_view> cells;
    for (const std::size_t row : OrderedRows(filter, rows)) {
      cells.assign(rows[row].begin(), rows[row].end());
      sink.Row(cells);
      ++shown;
    }
  } else {
    ScanRemainingTicketAnswer(answer, [&](RemainingTicketCells cells) {
      ++trains;
      if ((filter.Limit && shown >= *filter.Limit) || !filter.Keeps(cells)) return;
      sink.Row(cells);
      ++shown;
    });
  }
  sink.Finish(trains);
  if (trains == 0) WriteUnlistedStations(outcome.Unlisted, ", and the answer lists no train", err);
  if (filter.Narrows()) err << "morvane-query: showing " << shown << " of " << trains << " trains\n";
  return kExitSuccess;
}

}  // namespace morvane::cli
