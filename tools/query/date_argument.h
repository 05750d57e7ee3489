#pragma once

// The --date argument of the query commands.

#include <optional>
#include <string_view>

#include "queries/query_dates.h"

namespace morvane::cli {

// "YYYY-MM-DD" naming a real calendar day; nothing otherwise.
std::optional<CivilDate> ParseDateArgument(std::string_view text);

}  // namespace morvane::cli
