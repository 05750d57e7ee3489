/*
 * Runs the remaining-ticket query for one day or for several: the route and day are checked, the
 * query is posted, and the filtered rows go to out while captions, progress, notes and failures go
 * to err. For one day the sink is made when the answer's caption arrives and takes the rows
 * singly. For several days the sink is made before the first request and takes each day whole, so
 * one failed day does not end the output. The route check and the failure message also serve the
 * transfers command, so a change to either shows there too.
 */
#include "query/tickets_command.h"

#include <algorithm>
#include <array>
#include <span>

#include "queries/paced_requests.h"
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

// A caller must look for the int first: it is the exit status of a refused query whose message is
// already on err.
std::variant<CheckedTicketQuery, int> CheckTicketQuery(const CommandOptions& options, const CliContext& context,
                                                       std::ostream& err, int latest_day_ahead) {
  const auto date = options.Get("date");
  const std::string from = options.GetOr("from", "");
  const std::string to = options.GetOr("to", "");
  // A missing --date goes in as no value, while a missing --from or --to goes in as empty text.
  RouteAndDayCheck check =
      CheckRouteAndDayText({date ? std::optional<std::string_view>(*date) : std::nullopt, from, to},
                           StartDay(context), {"--date", "--from", "--to"}, latest_day_ahead);
  // Notes are written before the route is tested, so they appear for a refused query as well.
  for (const std::string& note : check.Notes) WriteNote(note, err);
  if (!check.Route) return UsageError(err, TerminalSafe(check.Problem));
  return CheckedTicketQuery{std::move(*check.Route), std::move(check.Unlisted)};
}

int WriteTicketFailure(const QueryFailure& failure, const CheckedTicketQuery& query, const CommandOptions& options,
                       std::ostream& err) {
  err << "获取数据失败！\n";
  // An answer of the wrong kind points at the --service address, so this case returns before the
  // station notes, which would lead the reader astray.
  if (failure.Kind == QueryFailureKind::kNotThisAnswer) {
    err << "morvane-query: the answer of " << RemainingTicketAddress(TicketServiceBase(options))
        << " is not a remaining-ticket answer: is --service the ticket query service?\n";
    return kExitServiceFailed;
  }
  // Other kinds of failure carry no detail here: they get the first line and the station notes.
  if (failure.Kind == QueryFailureKind::kExchangeFailed) WriteFailureDetail(failure.Detail, err);
  WriteUnlistedStations(query.Unlisted, ", perhaps the service does not know it either", err);
  return kExitServiceFailed;
}

namespace {

// Where the rows go: a table for TSV and CSV, typed objects for JSON. One day's rows go one by
// one (Row); with several days (dated) each day goes whole (Day, Failed), after a leading date
// column in the table and as an object of "days" in JSON.
class TicketRowSink final {
 public:
  // After construction exactly one of json_ and table_ is set, and the other methods choose their
  // path by that. The JSON case returns early, leaving captions_ empty.
  TicketRowSink(OutputFormat format, const JsonDocument& head, std::ostream& out, bool dated = false) {
    if (format == OutputFormat::kJson) {
      json_.emplace(out, head, dated ? "days" : "trains");
      return;
    }
    // The date caption comes first, making 16 columns, to match the 16 cells Day passes for each
    // row.
    if (dated) captions_.push_back("日期");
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
      // subspan does not check its range, so the row must hold at least kFirstShownCell + 15
      // cells.
      table_->Row(row.Cells.subspan(kFirstShownCell, kShownColumns));
    }
  }

  // The shown and the answer's rows of the day; its caption (UTF-8) in caption.
  ShownTickets Day(CivilDate date, TicketAnswer& answer, const TicketFilter& filter, std::string& caption) {
    const std::string iso = IsoDate(date);
    if (table_) {
      // One array serves the whole day: cells[0] keeps the date and each row overwrites places 1
      // to 15. The date is a view of iso, which therefore has to live until the scan ends.
      std::array<std::string_view, kShownColumns + 1> cells{};
      cells[0] = iso;
      return ScanFilteredTickets(
          answer, filter, [&](std::string_view caption_text) { caption = Utf8FromAnsi(caption_text); },
          [&](const TicketRow& row) {
            const auto shown = row.Cells.subspan(kFirstShownCell, kShownColumns);
            std::copy(shown.begin(), shown.end(), cells.begin() + 1);
            table_->Row(cells);
          });
    }
    // Filled from inside the writer callback, so the return below relies on ItemWrittenBy having
    // run it by then.
    ShownTickets counts;
    json_->ItemWrittenBy([&](std::string& buffer) {
      counts = AppendTicketDayJson(
          buffer, date, answer, filter, scratch_, [&](const std::string& text) { caption = text; },
          [](const TicketRow&) {});
    });
    return counts;
  }

  // A table gets no line for a failed day; there the failure shows in the progress line and the
  // exit status.
  void Failed(CivilDate date, const QueryFailure& failure) {
    if (json_) json_->Item(TicketDayFailureJson(date, failure));
  }

  // The tail holds members that follow the JSON list, such as trains_in_answer; a table has no
  // place for them and drops it.
  void Finish(const JsonDocument& tail = JsonDocument::object()) {
    if (json_) json_->Finish(tail);
    if (table_) table_->Finish();
  }

 private:
  std::vector<std::string> captions_;
  // Working space for text conversion, kept between rows so that its memory is reused.
  std::string scratch_;
  std::optional<TableWriter> table_;
  std::optional<JsonListWriter> json_;
};

// Queries the days in turn through one client. A failed day is counted and written to the sink,
// and the run goes on to the end of what QueryTicketDays delivers.
int RunTicketDays(const CommandOptions& options, const CheckedTicketQuery& query, int days, std::ostream& out,
                  std::ostream& err) {
  const TicketFilter& filter = options.Values.Filter;
  JsonDocument head = {{"query", TicketQueryJson(options.GetOr("date", ""), query.Route, filter)}};
  head["query"]["days"] = days;
  TicketRowSink sink(options.Values.Format, head, out, true);
  FormPostClient client(ClientOptions(options));
  std::string line;  // the day's progress line, told once the day is done
  std::size_t failed = 0;
  std::size_t trains = 0;
  // The two callbacks share line: the day callback fills it and the progress callback prints it,
  // so the day has to be handled before its progress is told.
  QueryTicketDays(
      PostThrough(client), TicketServiceBase(options), query.Route, days, SystemPacingClock(), nullptr,
      [&](std::size_t done, std::size_t total) {
        err << "morvane-query: [" << done << "/" << total << "] " << line << '\n' << std::flush;
      },
      [&](TicketDay& day) {
        line = IsoDate(day.Date) + " ";
        if (const auto* failure = std::get_if<QueryFailure>(&day.Result)) {
          ++failed;
          sink.Failed(day.Date, *failure);
          line += TicketDayFailureText(*failure);
          return;
        }
        std::string caption;
        const ShownTickets counts = sink.Day(day.Date, std::get<TicketAnswer>(day.Result), filter, caption);
        // Counts trains before filtering, so a filter that hides every train does not bring up the
        // station notes below.
        trains += counts.InAnswer;
        line += TerminalSafe(caption) + ": ";
        // With a narrowing filter the line ends like "showing 3 of 23 trains", without one like
        // "23 trains".
        if (filter.Narrows()) line += "showing " + std::to_string(counts.Shown) + " of ";
        line += std::to_string(counts.InAnswer) + " trains";
      });
  sink.Finish();
  if (trains == 0) WriteUnlistedStations(query.Unlisted, ", and no day's answer lists a train", err);
  // One failed day is enough for a failing exit status, although the rows of the other days have
  // been written.
  if (failed == 0) return kExitSuccess;
  err << "morvane-query: " << failed << " of " << days << " days failed\n";
  return kExitServiceFailed;
}

}  // namespace

int RunTicketsCommand(const CommandOptions& options, const CliContext& context, std::ostream& out,
                      std::ostream& err) {
  const OutputFormat format = options.Values.Format;
  const TicketFilter& filter = options.Values.Filter;

  auto checked = CheckTicketQuery(options, context, err);
  if (const int* status = std::get_if<int>(&checked)) return *status;
  const CheckedTicketQuery& query = std::get<CheckedTicketQuery>(checked);
  // Giving --days at all selects the path for several days, even with a value of 1, so the shape
  // of the JSON depends on the option and not on the count.
  if (const auto days = options.Values.Days) {
    if (const auto problem = TicketDaysProblem(static_cast<int>(*days), query.Route.Date, StartDay(context), "--days")) {
      return UsageError(err, *problem);
    }
    return RunTicketDays(options, query, static_cast<int>(*days), out, err);
  }

  FormPostClient client(ClientOptions(options));
  auto posted = PostTickets(PostThrough(client), TicketServiceBase(options), query.Route);
  if (const auto* failure = std::get_if<QueryFailure>(&posted)) return WriteTicketFailure(*failure, query, options, err);
  TicketAnswer& answer = std::get<TicketAnswer>(posted);

  // Empty until the caption is read, because the JSON head contains it. The scan must therefore
  // report the caption before the first row, and also when no row follows, since Finish below uses
  // the sink without a test.
  std::optional<TicketRowSink> sink;
  const auto on_caption = [&](std::string_view caption_text) {
    const std::string caption = Utf8FromAnsi(caption_text);
    // The caption goes to err so that out holds nothing but the table or the JSON document.
    err << TerminalSafe(caption) << '\n';
    const JsonDocument head = {{"query", TicketQueryJson(options.GetOr("date", ""), query.Route, filter)}, {"caption", caption}};
    sink.emplace(format, head, out);
  };
  const ShownTickets counts =
      ScanFilteredTickets(answer, filter, on_caption, [&](const TicketRow& row) { sink->Row(row); });
  const std::size_t trains = counts.InAnswer;
  const std::size_t shown = counts.Shown;
  sink->Finish({{"trains_in_answer", trains}});
  // Tests the count before filtering: an answer whose trains were all filtered out says nothing
  // against the station names.
  if (trains == 0) WriteUnlistedStations(query.Unlisted, ", and the answer lists no train", err);
  if (filter.Narrows()) err << "morvane-query: showing " << shown << " of " << trains << " trains\n";
  return kExitSuccess;
}

}  // namespace morvane::cli
