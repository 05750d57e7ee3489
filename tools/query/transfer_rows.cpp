/*
 * Turns a finished transfer search into one JSON document, or into captions and rows for a table,
 * and words the progress line of a single query. Station names and cells are converted from ANSI
 * to UTF-8 on the way. In both forms direct trains come before the plans, and a plan's two legs
 * stay together in travel order. The captions and the rows are built by separate functions that
 * have to agree on their columns.
 */
#include "query/transfer_rows.h"

#include "queries/ticket_facts.h"
#include "queries/transfer_plans.h"
#include "query/typed_rows.h"

namespace morvane::cli {

namespace {

JsonDocument LegJson(const TransferLeg& leg) {
  return {{"date", IsoDate(leg.Date)}, {"train", TicketJson(leg.Train.Row())}};
}

// The leg's 15 shown cells: caption, stations, times, seats.
void AppendShownCells(std::vector<std::string>& line, const TransferLeg& leg) {
  const auto& cells = leg.Train.Cells();
  // Bounded by the cells the train really has, so a short row adds fewer than 15 cells instead of
  // reading past the end.
  for (int cell = kFirstShownCell; cell < kFirstShownCell + 15 && cell < static_cast<int>(cells.size()); ++cell) {
    line.push_back(Utf8FromAnsi(cells[static_cast<std::size_t>(cell)]));
  }
}

}  // namespace

JsonDocument TransferQueryJson(std::string_view date, const TransferSearchRequest& request) {
  JsonDocument query = {{"command", "transfers"},
                        {"date", date},
                        {"from", Utf8FromAnsi(request.Route.From)},
                        {"to", Utf8FromAnsi(request.Route.To)}};
  JsonDocument classes = JsonDocument::array();
  // Each entry must be a valid place in kSeatClasses, as the index is not checked. No classes
  // asked gives an empty array, not a missing member.
  for (const std::size_t seat : request.SeatClasses) classes.push_back(kSeatClasses[seat].Key);
  query["seat_classes"] = std::move(classes);
  query["min_change_minutes"] = request.MinimumChange;
  query["max_change_minutes"] = request.LongestChange;
  query["limit"] = request.Limit;
  return query;
}

JsonDocument TransferSearchJson(const JsonDocument& query, const TransferSearch& search) {
  JsonDocument document = {{"query", query}};
  JsonDocument direct = JsonDocument::array();
  for (const TransferLeg& train : search.Direct) direct.push_back(TicketJson(train.Train.Row()));
  document["direct"] = std::move(direct);
  JsonDocument stations = JsonDocument::array();
  for (const std::string& station : search.Stations) stations.push_back(Utf8FromAnsi(station));
  document["change_stations"] = std::move(stations);
  JsonDocument plans = JsonDocument::array();
  for (const TransferPlan& plan : search.Plans) {
    // Times are given twice, as text for display and as plain minutes for calculation.
    plans.push_back({{"change_station", Utf8FromAnsi(plan.ChangeStation)},
                     {"wait", HoursAndMinutes(plan.WaitMinutes)},
                     {"wait_minutes", plan.WaitMinutes},
                     {"total", HoursAndMinutes(plan.TotalMinutes)},
                     {"total_minutes", plan.TotalMinutes},
                     {"arrival_day_offset", plan.ArrivalDayOffset()},
                     {"legs", {LegJson(plan.First), LegJson(plan.Second)}}});
  }
  document["plans"] = std::move(plans);
  JsonDocument queries = JsonDocument::array();
  for (const TransferQuery& asked : search.Queries) {
    JsonDocument item = {{"date", IsoDate(asked.Route.Date)},
                         {"from", Utf8FromAnsi(asked.Route.From)},
                         {"to", Utf8FromAnsi(asked.Route.To)}};
    // An entry has either "error" or "trains_in_answer", so a failed query cannot be taken for an
    // answer with 0 trains.
    if (asked.Failure) {
      item["error"] = TicketDayFailureText(*asked.Failure);
    } else {
      item["trains_in_answer"] = asked.Trains;
    }
    queries.push_back(std::move(item));
  }
  document["queries"] = std::move(queries);
  document["requests"] = search.Requests;
  document["request_budget"] = kTransferRequestBudget;
  document["budget_spent"] = search.BudgetSpent;
  // Present only when the search itself carries a failure; the plans and queries gathered up to
  // then stay in the document beside it.
  if (search.Failure) document["error"] = TicketDayFailureText(*search.Failure);
  return document;
}

std::vector<std::string> TransferTableCaptions() {
  // The columns are 2 leading ones, up to 15 of the ticket list and 3 trailing ones, 20 in full.
  // TransferTableRows fills them in the same order, so a column added here needs a cell there in
  // both kinds of row.
  std::vector<std::string> captions = {"方案", "日期"};
  const auto& columns = RemainingTicketColumnCaptions();
  for (std::size_t i = 0; i < 15 && i < columns.size(); ++i) captions.push_back(Utf8FromAnsi(columns[i]));
  for (const char* more : {"换乘站", "等候", "全程"}) captions.emplace_back(more);
  return captions;
}

std::vector<std::vector<std::string>> TransferTableRows(const TransferSearch& search) {
  std::vector<std::vector<std::string>> rows;
  for (const TransferLeg& train : search.Direct) {
    // The reference stays valid because the line is completed before the next emplace_back, which
    // may move the rows.
    auto& line = rows.emplace_back(std::vector<std::string>{"直达", IsoDate(train.Date)});
    AppendShownCells(line, train);
    // A direct train has no change station and no wait, but the two empty cells are needed to keep
    // its duration under the last caption.
    line.insert(line.end(), {"", "", Utf8FromAnsi(train.Train.Row().Duration)});
  }
  // Plans are numbered from 1 and both legs carry the number: 1 direct train and 2 plans give 5
  // rows, whose first cells are 直达, 1, 1, 2, 2.
  int number = 0;
  for (const TransferPlan& plan : search.Plans) {
    ++number;
    for (const TransferLeg* leg : {&plan.First, &plan.Second}) {
      auto& line = rows.emplace_back(std::vector<std::string>{std::to_string(number), IsoDate(leg->Date)});
      AppendShownCells(line, *leg);
      // Station, wait and total belong to the plan, so they are repeated on both of its lines.
      line.insert(line.end(), {Utf8FromAnsi(plan.ChangeStation), HoursAndMinutes(plan.WaitMinutes),
                               HoursAndMinutes(plan.TotalMinutes)});
    }
  }
  return rows;
}

std::string TransferQueryLine(const TransferQuery& query) {
  std::string line = Utf8FromAnsi(query.Route.From) + "-" + Utf8FromAnsi(query.Route.To) + " " +
                     IsoDate(query.Route.Date) + ": ";
  if (query.Failure) return line + TicketDayFailureText(*query.Failure);
  return line + std::to_string(query.Trains) + " trains";
}

}  // namespace morvane::cli
