#include "query/tickets_command.h"

#include <algorithm>

#include "queries/query_dates.h"
#include "queries/ticket_facts.h"
#include "queries/service_requests.h"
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

}  // namespace

void WriteUnlistedStations(const std::vector<std::string>& unlisted, std::string_view what, std::ostream& err) {
  for (const std::string& station : unlisted) {
    err << "morvane-query: note: \"" << TerminalSafe(station) << "\" is not in the station list" << what
        << " (the stations command finds the list's names)\n";
  }
}

std::variant<CheckedTicketQuery, int> CheckTicketQuery(const CommandOptions& options, const CliContext& context,
                                                       std::ostream& err) {
  const auto date = options.Get("date");
  const std::string from = options.GetOr("from", "");
  const std::string to = options.GetOr("to", "");
  RouteAndDayCheck check =
      CheckRouteAndDayText({date ? std::optional<std::string_view>(*date) : std::nullopt, from, to},
                           StartDay(context), {"--date", "--from", "--to"});
  for (const std::string& note : check.Notes) WriteNote(note, err);
  if (!check.Route) return UsageError(err, TerminalSafe(check.Problem));
  return CheckedTicketQuery{std::move(*check.Route), std::move(check.Unlisted)};
}

int WriteTicketFailure(const QueryFailure& failure, const CheckedTicketQuery& query, const CommandOptions& options,
                       std::ostream& err) {
  err << "获取数据失败！\n";
  if (failure.Kind == QueryFailureKind::kNotThisAnswer) {
    err << "morvane-query: the answer of " << RemainingTicketAddress(TicketServiceBase(options))
        << " is not a remaining-ticket answer: is --service the ticket query service?\n";
    return kExitServiceFailed;
  }
  if (failure.Kind == QueryFailureKind::kExchangeFailed) WriteFailureDetail(failure.Detail, err);
  WriteUnlistedStations(query.Unlisted, ", perhaps the service does not know it either", err);
  return kExitServiceFailed;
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

  void Row(const TicketRow& row) {
    if (json_) {
      json_->ItemWrittenBy([&](std::string& buffer) { AppendTicketJson(buffer, row, scratch_); });
    } else {
      table_->Row(row.Cells.subspan(kFirstShownCell, kShownColumns));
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

}  // namespace

int RunTicketsCommand(const CommandOptions& options, const CliContext& context, std::ostream& out,
                      std::ostream& err) {
  const OutputFormat format = options.Values.Format;
  const TicketFilter& filter = options.Values.Filter;

  auto checked = CheckTicketQuery(options, context, err);
  if (const int* status = std::get_if<int>(&checked)) return *status;
  const CheckedTicketQuery& query = std::get<CheckedTicketQuery>(checked);

  FormPostClient client(ClientOptions(options));
  auto posted = PostTickets(PostThrough(client), TicketServiceBase(options), query.Route);
  if (const auto* failure = std::get_if<QueryFailure>(&posted)) return WriteTicketFailure(*failure, query, options, err);
  TicketAnswer& answer = std::get<TicketAnswer>(posted);

  std::optional<TicketRowSink> sink;
  const auto on_caption = [&](std::string_view caption_text) {
    const std::string caption = Utf8FromAnsi(caption_text);
    err << TerminalSafe(caption) << '\n';
    const JsonDocument head = {{"query", TicketQueryJson(options.GetOr("date", ""), query.Route, filter)}, {"caption", caption}};
    sink.emplace(format, head, out);
  };
  const ShownTickets counts =
      ScanFilteredTickets(answer, filter, on_caption, [&](const TicketRow& row) { sink->Row(row); });
  const std::size_t trains = counts.InAnswer;
  const std::size_t shown = counts.Shown;
  sink->Finish(trains);
  if (trains == 0) WriteUnlistedStations(query.Unlisted, ", and the answer lists no train", err);
  if (filter.Narrows()) err << "morvane-query: showing " << shown << " of " << trains << " trains\n";
  return kExitSuccess;
}

}  // namespace morvane::cli
