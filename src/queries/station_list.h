#pragma once

// The fixed list of station names offered by both station boxes and known to the demo service.

#include <string>
#include <string_view>
#include <vector>

namespace morvane {

// The stored comma text of all station names, in UTF-8.
std::string_view StationListText();

// The 294 names of StationListText() in their stored order, UTF-8.
const std::vector<std::string>& StationNames();

}  // namespace morvane
