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
  const TextRows rows{{" K1 ", "a;b", "\"q\""}, {"K2"}};
  EXPECT_EQ(BuildCopyText(" h ", {"c0", "c1", "c2"}, 3, rows, {0, 1}),
            "\r\n h \r\nc0\tc1\tc2\r\n K1 \ta;b\t\"q\"\r\nK2\t\t");
}

// A service's cell that would end a terminal's bracketed paste and run a command on its own line:
// one line a row, its cells in their columns, no control character but the copy's own.
TEST(CopyTextTest, ControlCharactersOfACellNeverReachTheClipboard) {
  const TextRows rows{{"K1\x1B[201~\r\ntouch /tmp/x\r\n", "a\tb\x07", "\x7F\x01"}, {"K2", "b", "c"}};
  const std::string copy = BuildCopyText("h\nx", {"c0", "c1", "c2"}, 3, rows, {0, 1});
  EXPECT_EQ(copy, "\r\nh x\r\nc0\tc1\tc2\r\nK1\x1B[201~  touch /tmp/x  \ta b\x07\t\x7F\x01\r\nK2\tb\tc");
  EXPECT_EQ(ClipboardTextOf(copy),
            u"\r\nh x\r\nc0\tc1\tc2\r\nK1\uFFFD[201~  touch /tmp/x  \ta b\uFFFD\t\uFFFD\uFFFD\r\nK2\tb\tc");
  // Ordinary text passes unchanged.
  EXPECT_EQ(ClipboardTextOf(AnsiFromUtf8("\r\n北京\tK1")), u"\r\n北京\tK1");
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
