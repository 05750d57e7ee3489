#pragma once

// Where a ticket row goes when its trains are sorted by one of their values. The window's column
// sort and the command-line client's --sort both read cells through these, so that a list comes
// out in the same order in either.

#include <cstdint>
#include <string_view>

namespace morvane {

// Rows sort first by Rank, which keeps its order in either direction, so that trains with nothing
// to offer (no seats of the class, times that do not read) stay at the end both ways; then by
// Value, which a reversed sort reverses.
struct RowSortKey {
  int Rank = 0;
  std::int64_t Value = 0;  // from 0 to kMaxSortValue

  // One integer per row: sorting these in ascending order puts the rows in the order asked for.
  std::int64_t Ordered(bool reversed) const;
};

inline constexpr std::int64_t kMaxSortValue = (std::int64_t{1} << 31) - 1;

// A time of day ("07:05"), earliest first.
RowSortKey ClockSortKey(std::string_view clock);

// The moment of arrival, the day included: 06:57 of the day after departure comes after 21:15 of
// the day of departure. The day comes from the departure and travel time; a row whose day is not
// known has no moment and goes with the unreadable times.
RowSortKey ArrivalSortKey(std::string_view arrival, std::string_view departure, std::string_view travel_time);

// A travel time in hours and minutes ("9:04" before "39:20"), shortest first.
RowSortKey TravelTimeSortKey(std::string_view travel_time);

// A seat class's cell: "有", then counts from the largest down. Whatever the direction, these are
// followed by "0", "无", "--" and cells of no known form, in that order.
RowSortKey SeatSortKey(std::string_view seats);

}  // namespace morvane
