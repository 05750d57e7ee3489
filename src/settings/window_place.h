#pragma once

// Where the main window stood when it was last closed: its outer frame, kept in init.ini in a
// section of its own beside the "init" section.

#include <optional>
#include <string>
#include <string_view>

namespace morvane {

inline constexpr std::string_view kWindowPlaceSection = "window";

// A rectangle in screen pixels: the window's outer frame, or a screen's work area.
struct ScreenRect {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  bool operator==(const ScreenRect&) const = default;
};

// The place written by WithWindowPlace; nothing unless all four keys are whole numbers and the
// size is positive.
std::optional<ScreenRect> ReadWindowPlace(std::string_view text);

// Whether the window was maximised: "maximized" is 1. Versions that wrote no such key read as
// not maximised, and read the four keys of the place alone.
bool ReadWindowMaximized(std::string_view text);

// text with the place's keys "left", "top", "width" and "height" set in its section, and
// "maximized" (1 or 0) after them; every other line stays as it was. The place of a maximised
// window is its normal frame, where it goes back to.
std::string WithWindowPlace(std::string_view text, const ScreenRect& place, bool maximized);

// The place moved and sized to lie within the work area, and never smaller than minimum (where
// the work area is smaller than that, the minimum wins and the top-left corner stays inside).
ScreenRect FitWindowPlace(const ScreenRect& place, const ScreenRect& work_area, int minimum_width, int minimum_height);

}  // namespace morvane
