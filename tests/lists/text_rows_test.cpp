#include "lists/text_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace morvane {
namespace {

// Rows of different lengths, empty cells and empty rows side by side: every cell comes back with
// its own bytes, and what a row does not have reads as empty.
TEST(TextRowsTest, EachCellKeepsItsOwnBytes) {
  const std::vector<std::vector<std::string>> given{
      {"K1(北京-上海)", "", "a\tb", std::string("n\0l", 3)}, {}, {""}, {"x"}, {"", "", "last"}};
  TextRows rows = TextRows::Of(given);
  const std::vector<std::string_view> views{"v0", "v1"};
  rows.AddRow(views);

  ASSERT_EQ(rows.RowCount(), given.size() + 1);
  for (std::size_t row = 0; row < given.size(); ++row) {
    ASSERT_EQ(rows.CellCount(row), given[row].size()) << row;
    for (std::size_t cell = 0; cell < given[row].size(); ++cell) {
      EXPECT_EQ(rows.Cell(row, cell), given[row][cell]) << row << "," << cell;
    }
    EXPECT_EQ(rows.Cell(row, given[row].size()), "") << row;
  }
  EXPECT_EQ(rows.Cell(given.size(), 1), "v1");
  EXPECT_EQ(rows.Cell(given.size() + 1, 0), "");
  EXPECT_EQ(rows.CellCount(given.size() + 1), 0u);
  EXPECT_TRUE(TextRows().Empty());
}

}  // namespace
}  // namespace morvane
