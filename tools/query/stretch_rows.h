#pragma once

// A longer-stretch search as JSON, the same for the stretches command and the MCP tool: the
// query, the train's stops and each stretch tried with the train's ticket row where it is listed.

#include <string>
#include <string_view>

#include "queries/longer_stretch.h"
#include "query/json_output.h"

namespace morvane::cli {

// The "query" member: the day and stations as asked, the train, the classes (keys) and all.
JsonDocument StretchQueryJson(std::string_view date, const LongerStretchQuery& query);

// The train's stops with the day after its first departure that it leaves each.
JsonDocument StretchStopsJson(const LongerStretches& found);

// One stretch tried: its stations, day, stops added, outcome, the lines where to board and leave
// (English and Chinese), the train's ticket row (null where not listed) and a failure's text.
JsonDocument TriedStretchJson(const LongerStretches& found, const TriedStretch& stretch);

// The members after the list: found, requests, stretches (around the wanted one) and budget.
JsonDocument StretchCountsJson(const LongerStretches& found);

// "seats", "no seats", "failed: 获取数据失败！ (...)": how a stretch came out, UTF-8 on one line.
std::string StretchOutcomeText(const TriedStretch& stretch);

}  // namespace morvane::cli
