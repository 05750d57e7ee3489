#pragma once

// Timetable answers of the demo service: the route of a train of the railway, stop by stop.

#include <string>
#include <string_view>

#include "demo_service/form_fields.h"

namespace morvane::demo {

// The timetable site's train page; the code comes in the URL query field "checi".
inline constexpr std::string_view kTimetablePath = "/lieche/checi.php";

// The timetable page (UTF-8) of a train code: a table with one row per stop from the origin to the
// terminus, with clock times, dwells, the running time and kilometres since the origin and the
// fare of its cheapest class from the origin. A code the railway does not have gives the table
// without rows.
std::string BuildTimetablePage(std::string_view train_code);

// The service's answer to the decoded fields: the page of the code in "checi", the page without
// rows when the field is missing.
std::string AnswerTimetableForm(const FormFields& fields);

}  // namespace morvane::demo
