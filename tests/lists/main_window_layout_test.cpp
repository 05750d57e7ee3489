#include "lists/main_window_layout.h"

#include <gtest/gtest.h>

#include <vector>

namespace morvane {
namespace {

std::vector<int> Repeat(std::vector<int> head, int value, int times, std::vector<int> tail) {
  head.insert(head.end(), static_cast<std::size_t>(times), value);
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

TEST(ShareWidthsTest, ListsAtTheDesignWidthAnd200PixelsMore) {
  EXPECT_EQ(ShareWidths(773, TicketListShares()), Repeat({115}, 38, 9, {61, 61, 61, 77, 38, 0}));
  EXPECT_EQ(ShareWidths(773, FareListShares()), Repeat({154}, 54, 11, {0}));
  EXPECT_EQ(ShareWidths(597, AgencyListShares()), (std::vector<int>{179, 268, 71, 71}));
  EXPECT_EQ(ShareWidths(973, TicketListShares()), Repeat({145}, 48, 9, {77, 77, 77, 97, 48, 0}));
  EXPECT_EQ(ShareWidths(973, FareListShares()), Repeat({194}, 68, 11, {0}));
  EXPECT_EQ(ShareWidths(797, AgencyListShares()), (std::vector<int>{239, 358, 95, 95}));
  EXPECT_EQ(ShareWidths(0, TicketListShares()), std::vector<int>(16, 0));
}

TEST(ShareWidthsTest, StatusPanelAndCentring) {
  EXPECT_EQ(FirstStatusPanelWidth(792), 495);
  EXPECT_EQ(FirstStatusPanelWidth(992), 620);
  EXPECT_EQ(CentredOffset(777, 761), 8);
  EXPECT_EQ(CentredOffset(977, 761), 108);
  EXPECT_EQ(CentredOffset(800, 265), 267);
  EXPECT_EQ(CentredOffset(1000, 265), 367);
}

}  // namespace
}  // namespace morvane
