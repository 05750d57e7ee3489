#include "settings/window_place.h"

#include <algorithm>
#include <charconv>

#include "settings/settings_file.h"

namespace morvane {

namespace {

// Far beyond any screen, so that sums of them never overflow.
constexpr int kLargestCoordinate = 1 << 20;

std::optional<int> Coordinate(std::string_view text, std::string_view key) {
  const std::optional<std::string> value = IniValue(text, kWindowPlaceSection, key);
  // An empty value counts as missing, like an absent key.
  if (!value || value->empty()) return std::nullopt;
  int number = 0;
  const char* end = value->data() + value->size();
  const auto [stop, error] = std::from_chars(value->data(), end, number);
  // The whole value must be the number: "12px" parses as 12 but stops before the end, so it is
  // refused.
  if (error != std::errc() || stop != end || number > kLargestCoordinate || number < -kLargestCoordinate) {
    return std::nullopt;
  }
  return number;
}

// start moved so that [start, start + length) lies within [low, low + room), or starts at low
// where it is longer than room.
int Within(int start, int length, int low, int room) { return std::max(low, std::min(start, low + room - length)); }

}  // namespace

std::optional<ScreenRect> ReadWindowPlace(std::string_view text) {
  const auto left = Coordinate(text, "left");
  const auto top = Coordinate(text, "top");
  const auto width = Coordinate(text, "width");
  const auto height = Coordinate(text, "height");
  // One bad key drops the whole place, so no half-read frame reaches FitWindowPlace.
  if (!left || !top || !width || !height || *width <= 0 || *height <= 0) return std::nullopt;
  return ScreenRect{*left, *top, *width, *height};
}

bool ReadWindowMaximized(std::string_view text) {
  const std::optional<std::string> value = IniValue(text, kWindowPlaceSection, "maximized");
  return value && *value == "1";
}

std::string WithWindowPlace(std::string_view text, const ScreenRect& place, bool maximized) {
  std::string result(text);
  const std::pair<std::string_view, int> keys[] = {{"left", place.Left},   {"top", place.Top},
                                                   {"width", place.Width}, {"height", place.Height},
                                                   {"maximized", maximized ? 1 : 0}};
  for (const auto& [key, value] : keys) result = WithIniValue(result, kWindowPlaceSection, key, std::to_string(value));
  return result;
}

ScreenRect FitWindowPlace(const ScreenRect& place, const ScreenRect& work_area, int minimum_width, int minimum_height) {
  ScreenRect fitted = place;
  // The minimum is applied last, so it wins over a smaller work area.
  fitted.Width = std::max(minimum_width, std::min(place.Width, work_area.Width));
  fitted.Height = std::max(minimum_height, std::min(place.Height, work_area.Height));
  // Uses the fitted width: left 1800, width 800 in a work area from 0 to 1920 gives 1120.
  fitted.Left = Within(place.Left, fitted.Width, work_area.Left, work_area.Width);
  fitted.Top = Within(place.Top, fitted.Height, work_area.Top, work_area.Height);
  return fitted;
}

}  // namespace morvane
