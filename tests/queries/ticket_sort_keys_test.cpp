#include "queries/ticket_sort_keys.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "lists/row_order.h"
#include "queries/remaining_ticket_query.h"
#include "queries/ticket_facts.h"
#include "queries/ticket_filter.h"
#include "support/gbk.h"

namespace morvane {
namespace {

struct Train {
  const char* code;
  const char* departure;
  const char* arrival;
  const char* travel_time;
  const char* hard_seat;  // UTF-8
};

// Overnight trains, one that arrives two days later, one that crosses midnight by minutes, and
// rows whose departure, arrival or travel time does not read; every form of seat cell.
const Train kTrains[] = {
    {"G1", "08:00", "12:30", "4:30", "有"},
    {"K9", "22:00", "06:00", "8:00", "无"},    // the next day
    {"Z7", "19:30", "07:10", "11:40", "5"},    // the next day
    {"T3", "23:59", "00:01", "0:02", "--"},    // the next day
    {"K2", "01:32", "16:52", "39:20", "120"},  // two days later
    {"D5", "06:10", "09:00", "2:50", ""},
    {"C2", "--", "10:00", "1:00", "0"},  // no departure, so no day of arrival
    {"G7", "09:00", "", "3:00", "3"},
    {"K4", "12:00", "13:00", "?", "?"},
};

std::vector<RemainingTicketRow> TicketRows() {
  std::vector<RemainingTicketRow> rows;
  for (const Train& t : kTrains) {
    RemainingTicketRow row(kRemainingTicketCellCount, "--");
    row[kFirstShownCell] = t.code;
    row[kDepartureCell] = t.departure;
    row[kArrivalCell] = t.arrival;
    row[kTravelTimeCell] = t.travel_time;
    row[kFirstSeatCell] = Gbk(t.hard_seat);
    row[kTrainCodeCell] = t.code;
    rows.push_back(row);
  }
  return rows;
}

// The rows as the window's list holds them: the shown cells only.
TextRows ShownRows(const std::vector<RemainingTicketRow>& rows) {
  TextRows shown;
  for (const RemainingTicketRow& row : rows) {
    shown.AddRow(std::vector<std::string>(row.begin() + kFirstShownCell, row.end()));
  }
  return shown;
}

std::string Codes(const std::vector<RemainingTicketRow>& rows, const auto& order) {
  std::string codes;
  for (const auto row : order) codes += (codes.empty() ? "" : " ") + rows[row][kTrainCodeCell];
  return codes;
}

struct OrderCase {
  const char* name;
  std::optional<TicketOrder> order;  // nothing: the list sorts by the column, the filter has no such order
  std::size_t cell;
  SortKind kind;
  const char* ascending;  // train codes
  const char* reversed;
};

// The list's column sort and the filter's order agree, and rows that offer nothing to sort by stay
// last (in the order they came) both ways.
TEST(TicketSortKeysTest, ListAndFilterOrderTrainsAlikeBothWays) {
  const OrderCase cases[] = {
      {"departure", TicketOrder::kDepart, kDepartureCell, SortKind::Clock, "K2 D5 G1 G7 K4 Z7 K9 T3 C2",
       "T3 K9 Z7 K4 G7 G1 D5 K2 C2"},
      {"arrival, the day included", TicketOrder::kArrive, kArrivalCell, SortKind::Clock,
       "D5 G1 T3 K9 Z7 K2 C2 G7 K4", "K2 Z7 K9 T3 G1 D5 C2 G7 K4"},
      {"travel time", TicketOrder::kDuration, kTravelTimeCell, SortKind::Duration,
       "T3 C2 D5 G7 G1 K9 Z7 K2 K4", "K2 Z7 K9 G1 G7 D5 C2 T3 K4"},
      // 有 and counts turn round; "0", 无, -- and the rest stay at the end in this order.
      {"seats", std::nullopt, kFirstSeatCell, SortKind::Seats, "G1 K2 Z7 G7 C2 K9 T3 D5 K4",
       "G7 Z7 K2 G1 C2 K9 T3 D5 K4"},
  };
  const std::vector<RemainingTicketRow> rows = TicketRows();
  const TextRows shown = ShownRows(rows);
  const ArrivalDayCells arrival_day{static_cast<std::size_t>(ShownColumnOf(kDepartureCell)),
                                    static_cast<std::size_t>(ShownColumnOf(kTravelTimeCell))};
  for (const OrderCase& c : cases) {
    for (const bool reversed : {false, true}) {
      const std::string expected = reversed ? c.reversed : c.ascending;
      const auto column = static_cast<std::size_t>(ShownColumnOf(static_cast<int>(c.cell)));
      const std::optional<ArrivalDayCells> day =
          c.cell == kArrivalCell ? std::optional<ArrivalDayCells>(arrival_day) : std::nullopt;
      EXPECT_EQ(Codes(rows, SortedRowOrder(shown, column, c.kind, reversed, day)), expected)
          << c.name << (reversed ? ", reversed" : "");
      if (!c.order) continue;
      TicketFilter filter;
      filter.Order = *c.order;
      filter.Reverse = reversed;
      EXPECT_EQ(Codes(rows, OrderedRows(filter, rows)), expected) << c.name << (reversed ? ", reversed" : "");
    }
  }
}

}  // namespace
}  // namespace morvane
