/*
 * Checks the arguments, searches for longer stretches of one train through the ticket and
 * timetable services, and reports the result. Bad input ends the run before a client is made.
 * FindLongerStretches then does the asking and calls back with progress for err; it gives either a
 * problem, which WriteStretchProblem words and turns into an exit status, or the stretches tried.
 * Those go to out first, and the status is settled last, so a search without seats has still
 * written its output.
 */
#include "query/stretches_command.h"

#include <array>
#include <string>
#include <vector>

#include "queries/longer_stretch.h"
#include "queries/paced_requests.h"
#include "queries/remaining_ticket_query.h"
#include "queries/service_requests.h"
#include "query/service_argument.h"
#include "query/stretch_rows.h"
#include "query/table_output.h"
#include "query/text_argument.h"
#include "query/tickets_command.h"
#include "query/watch_command.h"
#include "web/text_primitives.h"

namespace morvane::cli {

namespace {

// The ticket list's shown columns, as the tickets command writes a train.
constexpr std::size_t kShownColumns = 15;

// What the user can cure by retyping, a station that is not a stop or ends in the wrong order,
// gives kExitBadUsage; trouble with the timetable gives kExitServiceFailed.
int WriteStretchProblem(const StretchProblem& problem, const LongerStretchQuery& query, const CommandOptions& options,
                        std::ostream& err) {
  const std::string train = TerminalSafe(Utf8FromAnsi(query.TrainCode));
  const std::string timetable_base = options.GetOr("timetable-service", "");
  switch (problem.Kind) {
    case StretchProblemKind::kTimetableFailed:
      if (problem.Timetable.Kind == QueryFailureKind::kExchangeFailed) {
        err << "获取数据失败！\n";
        WriteFailureDetail(problem.Timetable.Detail, err);
        return kExitServiceFailed;
      }
      err << "没有该趟次数据！\n";
      if (problem.Timetable.Kind == QueryFailureKind::kNotThisAnswer) {
        err << "morvane-query: the answer of " << TimetableAddress(timetable_base, query.TrainCode)
            << " is not a timetable page: is --timetable-service the timetable site?\n";
      } else {
        err << "morvane-query: the timetable site has no data of the train " << train << '\n';
      }
      return kExitServiceFailed;
    case StretchProblemKind::kNoStops:
      err << "没有该趟次数据！\nmorvane-query: the timetable site lists no stops for the train " << train << '\n';
      return kExitServiceFailed;
    case StretchProblemKind::kNotAStop:
      err << "morvane-query: the train " << train << " does not stop at " << TerminalSafe(Utf8FromAnsi(problem.Station))
          << " by the timetable site (see the timetable command for its stops)\n";
      return kExitBadUsage;
    case StretchProblemKind::kWrongWay:
      err << "morvane-query: the train " << train << " reaches --to before --from; swap them\n";
      return kExitBadUsage;
  }
  // Reached only by a Kind outside the cases above; it keeps the function from ending without a
  // value.
  return kExitServiceFailed;
}

void WriteTable(const LongerStretches& found, OutputFormat format, std::ostream& out) {
  std::vector<std::string> captions = {"区间", "日期", "上下车"};
  const auto& ticket_captions = RemainingTicketColumnCaptions();
  for (std::size_t i = 0; i < kShownColumns; ++i) captions.push_back(Utf8FromAnsi(ticket_captions[i]));
  // The writer keeps a reference to captions and pads or cuts rows to its size, so the vector must
  // be complete here and outlive the writer.
  TableWriter table(captions, format, out);
  for (const TriedStretch& stretch : found.Tried) {
    if (stretch.Outcome != StretchOutcome::kSeats) continue;
    const std::string ends = stretch.Route.From + "-" + stretch.Route.To;
    const std::string date = IsoDate(stretch.Route.Date);
    // The writer's default is to take cells as working text and convert them on output, so the
    // UTF-8 line is turned back first; passed as it is, it would be converted twice.
    const std::string line = AnsiFromUtf8(StretchLineEnglish(found, stretch));
    stretch.WithRow([&](const TicketRow& row) {
      // The cells are views, so ends, date and line must live until Row returns. They fill places
      // 0 to 2 and the row's 15 shown cells fill 3 to 17, which gives 18 fields under 18 captions.
      std::array<std::string_view, kShownColumns + 3> cells{ends, date, line};
      const auto shown = row.Cells.subspan(kFirstShownCell, kShownColumns);
      std::copy(shown.begin(), shown.end(), cells.begin() + 3);
      table.Row(cells);
    });
  }
  table.Finish();
}

}  // namespace

int RunStretchesCommand(const CommandOptions& options, const CliContext& context, std::ostream& out,
                        std::ostream& err) {
  if (!options.Get("train")) return UsageError(err, "--train CODE is needed: the train whose longer stretches are asked");
  // Only a starting value: WorkTextArgument sets status whenever it returns nothing.
  int status = kExitBadUsage;
  auto train = WorkTextArgument(options, "train", "train codes", err, status);
  if (!train) return status;
  *train = TypedTrainCode(*train);
  // An empty --train value passes the test for its presence above, so the code itself is tested
  // once TypedTrainCode has read it.
  if (train->empty()) return UsageError(err, "请输入车次！！ (--train CODE)");
  auto checked = CheckTicketQuery(options, context, err);
  if (const int* failed = std::get_if<int>(&checked)) return *failed;
  const CheckedTicketQuery& checked_query = std::get<CheckedTicketQuery>(checked);

  LongerStretchQuery query{checked_query.Route, *train, options.Values.Filter.SeatClasses, options.Get("all").has_value(),
                           StartDay(context)};
  FormPostClient client(ClientOptions(options));
  std::string line;  // the stretch's progress line, told once it is done
  auto result = FindLongerStretches(
      PostThrough(client), TicketServiceBase(options), options.GetOr("timetable-service", ""), query,
      SystemPacingClock(), nullptr,
      [&](std::size_t done, std::size_t total) {
        err << "morvane-query: [" << done << "/" << total << "] " << line << '\n' << std::flush;
      },
      [&](const LongerStretches&, const TriedStretch& stretch) {
        // The two callbacks share line: this one fills it for a stretch and the one above prints
        // it behind the count, as in "[2/5] ...". The order matters, or a count would stand before
        // the text of another stretch.
        line = TerminalSafe(Utf8FromAnsi(stretch.Route.From)) + "-" + TerminalSafe(Utf8FromAnsi(stretch.Route.To)) +
               " " + IsoDate(stretch.Route.Date) + ": " + TerminalSafe(StretchOutcomeText(stretch));
        // Such a stretch is told here at once and without a count, since it was not asked.
        if (stretch.Outcome == StretchOutcome::kNotOnSale) err << "morvane-query: " << line << '\n';
      });
  // A problem ends the run before anything is written to out.
  if (const auto* problem = std::get_if<StretchProblem>(&result)) {
    return WriteStretchProblem(*problem, query, options, err);
  }
  const LongerStretches& found = std::get<LongerStretches>(result);
  if (options.Values.Format == OutputFormat::kJson) {
    JsonListWriter list(out, {{"query", StretchQueryJson(options.GetOr("date", ""), query)},
                              {"stops", StretchStopsJson(found)}},
                        "stretches");
    // JSON lists each stretch tried with its outcome, failures and sold-out ones too, while the
    // table keeps only those with seats.
    for (const TriedStretch& stretch : found.Tried) list.Item(TriedStretchJson(found, stretch));
    list.Finish(StretchCountsJson(found));
  } else {
    WriteTable(found, options.Values.Format, out);
  }
  // Without --all the last stretch tried has to be the one with seats, since back() is taken as
  // the find. The sentence goes to err, so out holds nothing but the table or the JSON.
  if (found.Found > 0) {
    // The one stretch found, in words; with --all the table's lines say it of each.
    if (!query.All) err << "morvane-query: " << TerminalSafe(StretchLineEnglish(found, found.Tried.back())) << '\n';
    return kExitSuccess;
  }
  const std::string train_text = TerminalSafe(Utf8FromAnsi(query.TrainCode));
  // Nothing can be added at either end when the wanted stretch is already the train's whole run,
  // such as first stop to last stop. front() and back() need at least one stop.
  if (found.Stretches == 0) {
    err << "morvane-query: the train " << train_text << " runs from " << TerminalSafe(Utf8FromAnsi(found.Stops.front()))
        << " to " << TerminalSafe(Utf8FromAnsi(found.Stops.back())) << ": no longer stretch holds the one asked\n";
    return kExitNotFound;
  }
  std::size_t failed = 0;
  for (const TriedStretch& stretch : found.Tried) failed += stretch.Outcome == StretchOutcome::kFailed ? 1 : 0;
  // Failures are compared with the queries sent, not with Tried.size(), because stretches not on
  // sale are tried without a query. With 3 queries, 3 failures and 2 days not on sale the service
  // is blamed; with 2 failures of 3 the answer is kExitNotFound. The test for Requests above 0
  // keeps 0 == 0 from counting as a failure.
  if (found.Requests > 0 && failed == found.Requests) {
    err << "morvane-query: every ticket query failed\n";
    return kExitServiceFailed;
  }
  err << "morvane-query: no stretch with seats of the train " << train_text << " among " << found.Tried.size()
      << " of the " << found.Stretches << " longer stretches (" << found.Requests << " ticket queries, at most "
      << kLongerStretchBudget << ")\n";
  return kExitNotFound;
}

}  // namespace morvane::cli
