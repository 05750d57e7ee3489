#include "lists/row_copy.h"

#include <gtest/gtest.h>

namespace morvane {
namespace {

TEST(CopyTextTest, LeadingLineBreakHeaderCaptionsAndRowsWithoutATrailingBreak) {
  const TextRows rows{{"K1", "a", "", "hidden"}, {"K2", "b", "c", "hidden"}};
  EXPECT_EQ(BuildCopyText("2011年", {"车次", "x", "y", ""}, 3, rows, {0, 1}),
            "\r\n2011年\r\n车次\tx\ty\r\nK1\ta\t\r\nK2\tb\tc");
}

TEST(CopyTextTest, CellsAreWrittenAsTheyStandAndMissingOnesEmpty) {
  const TextRows rows{{" K1 ", "a\tb", "\"q\""}, {"K2"}};
  EXPECT_EQ(BuildCopyText(" h ", {"c0", "c1", "c2"}, 3, rows, {0, 1}),
            "\r\n h \r\nc0\tc1\tc2\r\n K1 \ta\tb\t\"q\"\r\nK2\t\t");
}

TEST(CopyTextTest, NoRowsGivesHeaderAndCaptionsOnly) {
  EXPECT_EQ(BuildCopyText("", {"a", "b"}, 2, TextRows{{"x", "y"}}, {}), "\r\n\r\na\tb");
}

TEST(CopyTextTest, OnlyTheChosenRowsInTheOrderGiven) {
  const TextRows rows{{"K1", "a"}, {"K2", "b"}, {"K3", "c"}};
  EXPECT_EQ(BuildCopyText("h", {"x", "y"}, 2, rows, {2, 0}), "\r\nh\r\nx\ty\r\nK3\tc\r\nK1\ta");
}

}  // namespace
}  // namespace morvane
