#pragma once

// The stations' places live in the core (queries/station_places.h); the demo railway is laid on them.

#include "queries/station_places.h"

namespace morvane::demo {

using morvane::StationPlace;
using morvane::StationPlaces;

}  // namespace morvane::demo
