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
  EXPECT_EQ(ShareWidths(773, FareListShares()), (std::vector<int>{92, 54, 54, 46, 46, 108, 77, 46, 46, 46, 77, 46, 0}));
  EXPECT_EQ(ShareWidths(597, AgencyListShares()), (std::vector<int>{179, 268, 71, 71}));
  EXPECT_EQ(ShareWidths(973, TicketListShares()), Repeat({145}, 48, 9, {77, 77, 77, 97, 48, 0}));
  EXPECT_EQ(ShareWidths(973, FareListShares()), (std::vector<int>{116, 68, 68, 58, 58, 136, 97, 58, 58, 58, 97, 58, 0}));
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

struct PanelPlaceCase {
  int outer_width;
  int client_width;
  int clear_right;
  int left;
};

// Centred where that leaves the times clear, else right of them, and never out of the client area.
TEST(AnalysisPanelLeftTest, CentredUnlessThatCoversTheTimes) {
  const PanelPlaceCase cases[] = {
      {800, 792, 240, 267},    // the times end left of the centred place
      {800, 792, 320, 320},    // they reach under it: the panel moves right of them
      {1280, 1280, 500, 507},  // wide: centred clears them
      {800, 792, 600, 527},    // no room right of them: as far right as the client area holds it
      {800, 200, 600, 0},      // a client narrower than the panel
  };
  for (const PanelPlaceCase& c : cases) {
    EXPECT_EQ(AnalysisPanelLeft(c.outer_width, c.client_width, 265, c.clear_right), c.left)
        << c.outer_width << " " << c.client_width << " " << c.clear_right;
  }
}

}  // namespace
}  // namespace morvane
