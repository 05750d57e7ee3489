#include "settings/window_place.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace morvane {

// Where the test's messages show a place; found beside ScreenRect.
void PrintTo(const ScreenRect& r, std::ostream* out) {
  *out << r.Left << "," << r.Top << " " << r.Width << "x" << r.Height;
}

namespace {

struct ReadCase {
  const char* text;
  // nullopt when the text gives no complete, usable place.
  std::optional<ScreenRect> place;
};

TEST(WindowPlaceTest, ReadsAllFourKeysOrNothing) {
  // One bad key loses the whole place. 1e3 and 10px are refused rather than read as 1 and 10, a
  // width of 0 is no size, and 99999999999 is past the 32-bit range. Negative positions are valid.
  const ReadCase cases[] = {
      {"[window]\nleft=10\ntop=-20\nwidth=900\nheight=700\n", ScreenRect{10, -20, 900, 700}},
      {"[init]\nstart=x\n[Window]\r\nheight = 700\r\nwidth=900\r\ntop=0\r\nleft=0\r\n", ScreenRect{0, 0, 900, 700}},
      {"[window]\nleft=10\ntop=20\nwidth=900\n", std::nullopt},
      {"[init]\nleft=10\ntop=20\nwidth=900\nheight=700\n", std::nullopt},
      {"[window]\nleft=10\ntop=20\nwidth=0\nheight=700\n", std::nullopt},
      {"[window]\nleft=1e3\ntop=20\nwidth=900\nheight=700\n", std::nullopt},
      {"[window]\nleft=10px\ntop=20\nwidth=900\nheight=700\n", std::nullopt},
      {"[window]\nleft=\ntop=20\nwidth=900\nheight=700\n", std::nullopt},
      {"[window]\nleft=99999999999\ntop=20\nwidth=900\nheight=700\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const ReadCase& c : cases) EXPECT_EQ(ReadWindowPlace(c.text), c.place) << c.text;
}

TEST(WindowPlaceTest, WritesItsOwnSectionAndKeepsTheRest) {
  const std::string before = "; mine\r\n[init]\r\nstart=a\r\narrive=b\r\nexpand=1\r\n[other]\r\nx=1\r\n";
  const std::string after = WithWindowPlace(before, {-5, 30, 1024, 768}, true);
  EXPECT_EQ(after, before + "[window]\r\nleft=-5\r\ntop=30\r\nwidth=1024\r\nheight=768\r\nmaximized=1\r\n");
  EXPECT_EQ(ReadWindowPlace(after), (ScreenRect{-5, 30, 1024, 768}));
  EXPECT_TRUE(ReadWindowMaximized(after));
  // Written again, the keys are replaced in place.
  const std::string again = WithWindowPlace(after, {1, 2, 3, 4}, false);
  EXPECT_EQ(again, before + "[window]\r\nleft=1\r\ntop=2\r\nwidth=3\r\nheight=4\r\nmaximized=0\r\n");
  EXPECT_FALSE(ReadWindowMaximized(again));
}

// The four keys stay as they were, so an older version reads the normal place of a maximised
// window; a file of an older version, without the key, is not maximised.
TEST(WindowPlaceTest, MaximizedIsAKeyOfItsOwn) {
  const std::pair<const char*, bool> cases[] = {
      {"[window]\nleft=1\ntop=2\nwidth=900\nheight=700\n", false},
      {"[window]\nleft=1\ntop=2\nwidth=900\nheight=700\nmaximized=1\n", true},
      {"[Window]\nMaximized = 1\n", true},
      {"[window]\nmaximized=0\n", false},
      {"[window]\nmaximized=yes\n", false},
      {"[init]\nmaximized=1\n", false},
  };
  for (const auto& [text, maximized] : cases) EXPECT_EQ(ReadWindowMaximized(text), maximized) << text;
  EXPECT_EQ(ReadWindowPlace("[window]\nleft=1\ntop=2\nwidth=900\nheight=700\nmaximized=1\n"),
            (ScreenRect{1, 2, 900, 700}));
}

struct FitCase {
  const char* name;
  ScreenRect place;
  ScreenRect fitted;
};

TEST(WindowPlaceTest, FitsIntoTheWorkAreaAndNeverBelowTheMinimum) {
  const ScreenRect work_area{0, 24, 1280, 1000};  // a panel above
  // The size is settled first, then the position. A left of 5000 with width 900 becomes 0 + 1280 -
  // 900 = 380, and a top of 900 with height 700 becomes 24 + 1000 - 700 = 324. Where the area is
  // smaller than the minimum, the minimum wins.
  const FitCase cases[] = {
      {"inside stays", {100, 100, 900, 700}, {100, 100, 900, 700}},
      {"below the minimum grows", {100, 100, 500, 400}, {100, 100, 800, 600}},
      {"off to the right comes back", {5000, 100, 900, 700}, {380, 100, 900, 700}},
      {"off to the left and above", {-3000, -50, 900, 700}, {0, 24, 900, 700}},
      {"partly below the bottom", {100, 900, 900, 700}, {100, 324, 900, 700}},
      {"larger than the area shrinks to it", {-10, 0, 3000, 2000}, {0, 24, 1280, 1000}},
  };
  for (const FitCase& c : cases) EXPECT_EQ(FitWindowPlace(c.place, work_area, 800, 600), c.fitted) << c.name;

  // A work area smaller than the minimum: the minimum, from the area's corner.
  EXPECT_EQ(FitWindowPlace({300, 300, 900, 700}, {0, 0, 640, 480}, 800, 600), (ScreenRect{0, 0, 800, 600}));
  // A second screen to the left has negative coordinates.
  EXPECT_EQ(FitWindowPlace({-1500, 10, 900, 700}, {-1920, 0, 1920, 1080}, 800, 600), (ScreenRect{-1500, 10, 900, 700}));
}

}  // namespace
}  // namespace morvane
