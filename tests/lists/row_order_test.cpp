/*
 * Checks the row orders that sorting a list by a column gives, for each kind of value and in both
 * directions, and the text comparison on its own. Cells are put into working text rows, and
 * SortedRowOrder answers with row numbers in the order they are to show; the rows themselves are
 * not moved.
 */
#include "lists/row_order.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/gbk.h"

namespace morvane {
namespace {

// One cell a row, in working text.
TextRows Column(const std::vector<std::string>& utf8_cells) {
  TextRows rows;
  for (const std::string& cell : utf8_cells) rows.AddRow(std::vector<std::string>{Gbk(cell)});
  return rows;
}

// The orders hold source row numbers: {3, 1, 2, 0} shows cell 3 first and cell 0 last.
struct OrderCase {
  const char* name;
  SortKind kind;
  std::vector<std::string> cells;
  std::vector<std::uint32_t> order;     // first click
  std::vector<std::uint32_t> reversed;  // second click
};

// Reversing turns only the values that can be ranked. Seats go 有, 120, 9, 5, then 0, 无, "--"; in
// reverse they go 5, 9, 120, 有, and the last three stay where they were.
TEST(RowOrderTest, EachKindSortsByItsValue) {
  const OrderCase cases[] = {
      {"clock", SortKind::Clock, {"23:10", "7:05", "09:00", "00:00"}, {3, 1, 2, 0}, {0, 2, 1, 3}},
      {"duration as hours", SortKind::Duration, {"39:20", "9:04", "29:50", "0:45"}, {3, 1, 2, 0}, {0, 2, 1, 3}},
      {"unreadable times last both ways", SortKind::Clock, {"--", "12:00", "", "06:00"}, {3, 1, 0, 2}, {1, 3, 0, 2}},
      {"seats", SortKind::Seats, {"5", "无", "有", "--", "120", "0", "9"}, {2, 4, 6, 0, 5, 1, 3}, {0, 6, 4, 2, 5, 1, 3}},
      {"seat text of no kind after --", SortKind::Seats, {"?", "--", "1"}, {2, 1, 0}, {2, 1, 0}},
      {"text", SortKind::Text, {"K101(北京-上海)", "G10", "G2", "D301", "1461"}, {4, 3, 2, 1, 0}, {0, 1, 2, 3, 4}},
      // 长沙 before 上海 before 郑州: the code page orders common characters by their reading.
      {"chinese text", SortKind::Text, {"郑州", "上海", "长沙"}, {2, 1, 0}, {0, 1, 2}},
  };
  for (const OrderCase& c : cases) {
    const TextRows rows = Column(c.cells);
    EXPECT_EQ(SortedRowOrder(rows, 0, c.kind, false), c.order) << c.name;
    EXPECT_EQ(SortedRowOrder(rows, 0, c.kind, true), c.reversed) << c.name;
  }
}

// The day comes from departure plus travel time: 15:55 + 15:02 is 30:57, so 06:57 is the next day
// and sorts after 21:15 of the first. 01:32 + 54:28 is 56:00, two days on. Without the day cells,
// in the last check, the clock alone decides.
TEST(RowOrderTest, ArrivalsOfALaterDayComeAfterThoseOfTheDayOfDeparture) {
  // Arrival, departure, travel time.
  const TextRows rows = TextRows::Of({{"06:57", "15:55", "15:02"},   // the next day
                                      {"21:15", "14:19", "6:56"},
                                      {"23:49", "22:12", "25:37"},   // the next day
                                      {"08:00", "01:32", "54:28"},   // two days later
                                      {"--", "10:00", "1:00"},
                                      {"07:00", "--", "1:00"}});    // no day known: with the unreadable
  const ArrivalDayCells day{1, 2};
  EXPECT_EQ(SortedRowOrder(rows, 0, SortKind::Clock, false, day), (std::vector<std::uint32_t>{1, 0, 2, 3, 4, 5}));
  EXPECT_EQ(SortedRowOrder(rows, 0, SortKind::Clock, true, day), (std::vector<std::uint32_t>{3, 2, 0, 1, 4, 5}));
  EXPECT_EQ(SortedRowOrder(rows, 0, SortKind::Clock, false), (std::vector<std::uint32_t>{0, 5, 3, 1, 2, 4}));
}

// "08:00" and "8:00" are the same time. The reverse order is therefore {0, 2, 1, 3} and not the
// first order read backwards, which would swap equal rows.
TEST(RowOrderTest, EqualValuesKeepTheirOrderBothWays) {
  const TextRows rows = Column({"08:00", "07:00", "8:00", "07:00"});
  EXPECT_EQ(SortedRowOrder(rows, 0, SortKind::Clock, false), (std::vector<std::uint32_t>{1, 3, 0, 2}));
  EXPECT_EQ(SortedRowOrder(rows, 0, SortKind::Clock, true), (std::vector<std::uint32_t>{0, 2, 1, 3}));
}

// No row has a cell 5, so all compare equal and keep their order. In cell 1, "10" comes after "2"
// by value.
TEST(RowOrderTest, SortsByTheCellAskedFor) {
  const TextRows rows = TextRows::Of({{"b", "2"}, {"a", "10"}, {"c", "1"}});
  EXPECT_EQ(SortedRowOrder(rows, 0, SortKind::Text, false), (std::vector<std::uint32_t>{1, 0, 2}));
  EXPECT_EQ(SortedRowOrder(rows, 1, SortKind::Text, false), (std::vector<std::uint32_t>{2, 0, 1}));
  EXPECT_EQ(SortedRowOrder(rows, 5, SortKind::Text, false), (std::vector<std::uint32_t>{0, 1, 2}));
  EXPECT_TRUE(SortedRowOrder(TextRows(), 0, SortKind::Seats, false).empty());
}

// With equal values the run with a leading zero comes first, "G010" before "G10". The twenty nines
// do not fit in 64 bits, so digit runs cannot be compared by converting them to such an integer.
TEST(RowOrderTest, TextComparesDigitRunsByValue) {
  const struct {
    const char* a;
    const char* b;
    int order;
  } cases[] = {
      {"G2", "G10", -1}, {"G10", "G2", 1},  {"G10", "G10", 0}, {"G010", "G10", -1}, {"G1", "G1(", -1},
      {"a9b", "a10a", -1}, {"", "0", -1}, {"Z", "a", -1}, {"12", "9", 1}, {"99999999999999999999", "100000000000000000000", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(CompareText(c.a, c.b), c.order) << c.a << " " << c.b;
}

}  // namespace
}  // namespace morvane
