#include "lists/row_copy.h"

#include <gtest/gtest.h>

namespace morvane {
namespace {

TEST(CopyTextTest, LeadingLineBreakHeaderCaptionsAndRowsWithoutATrailingBreak) {
  const TStringArray first{"K1", "a", "", "hidden"};
  const TStringArray second{"K2", "b", "c", "hidden"};
  EXPECT_EQ(BuildCopyText("2011年", {"车次", "x", "y", ""}, 3, {&first, &second}),
            "\r\n2011年\r\n车次\tx\ty\r\nK1\ta\t\r\nK2\tb\tc");
}

TEST(CopyTextTest, CellsAreWrittenAsTheyStandAndMissingOnesEmpty) {
  const TStringArray odd{" K1 ", "a\tb", "\"q\""};
  const TStringArray short_row{"K2"};
  EXPECT_EQ(BuildCopyText(" h ", {"c0", "c1", "c2"}, 3, {&odd, &short_row}),
            "\r\n h \r\nc0\tc1\tc2\r\n K1 \ta\tb\t\"q\"\r\nK2\t\t");
}

TEST(CopyTextTest, NoRowsGivesHeaderAndCaptionsOnly) {
  EXPECT_EQ(BuildCopyText("", {"a", "b"}, 2, {}), "\r\n\r\na\tb");
}

}  // namespace
}  // namespace morvane
