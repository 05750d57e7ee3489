#pragma once

// Where the stations of the station list lie, and how much traffic each draws: the ground the
// demo railway is laid on.

#include <span>
#include <string_view>

namespace morvane::demo {

struct StationPlace {
  std::string_view name;  // UTF-8, as the station list spells it
  double latitude;
  double longitude;
  // 3: a provincial capital or a city of that size; 2: a prefecture city; 1: a smaller town.
  int rank;
};

// One place per station, in station-list order.
std::span<const StationPlace> StationPlaces();

}  // namespace morvane::demo
