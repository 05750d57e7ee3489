#pragma once

// Generated timetable answers of the demo service: the stops of the trains its remaining-ticket
// answers list. Pure and deterministic: the same train code always gives the same page.

#include <optional>
#include <string>
#include <string_view>

#include "demo_service/form_fields.h"

namespace morvane::demo {

// The timetable site's train page; the code comes in the URL query field "checi".
inline constexpr std::string_view kTimetablePath = "/lieche/checi.php";

struct StationPair {
  std::string from;
  std::string to;
};

// A train code stands on the remaining-ticket pages of many station pairs, each with its own times
// and route, while the timetable request names only the code. The timetable follows one of those
// pages: the first pair in station-list order (departure station, then arrival station) whose page
// lists the train. Nothing for a code no page lists.
std::optional<StationPair> TimetableQueryPair(std::string_view train_code);

// The timetable page (UTF-8) of a train code: a table with one row per stop, from the origin to the
// terminus that page's caption shows, the departure and arrival at its two stations as on its row.
// A code no page lists gives the table without rows.
std::string BuildTimetablePage(std::string_view train_code);

// The service's answer to the decoded fields: the page of the code in "checi", the page without
// rows when the field is missing.
std::string AnswerTimetableForm(const FormFields& fields);

}  // namespace morvane::demo
