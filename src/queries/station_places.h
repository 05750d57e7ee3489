#pragma once

// Where the stations of the station list lie, and how much traffic each draws: the transfer
// search picks its change stations by them, and the demo railway is laid on them.

#include <span>
#include <string_view>

namespace morvane {

struct StationPlace {
  std::string_view name;  // UTF-8, as the station list spells it
  double latitude;
  double longitude;
  // 3: a provincial capital or a city of that size; 2: a prefecture city; 1: a smaller town.
  int rank;
};

// One place per station, in station-list order.
std::span<const StationPlace> StationPlaces();

// The place of a station named as the station list spells it (UTF-8); nothing for another name.
const StationPlace* StationPlaceNamed(std::string_view name);

// The great-circle distance between two places, in kilometres.
double StraightKm(const StationPlace& a, const StationPlace& b);

}  // namespace morvane
