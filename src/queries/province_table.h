#pragma once

// The provinces and their cities behind the agency query's province and city boxes.

#include <string>
#include <vector>

namespace morvane {

struct ProvinceRow {
  std::string Province;  // working text, exactly as stored (blanks included)
  std::string Cities;    // working text, exactly as stored
};

// The 31 rows in table order.
const std::vector<ProvinceRow>& ProvinceTable();

}  // namespace morvane
