#pragma once

// The answer of the timetable site: the stops of a train, cut from its HTML table. Working text.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "web/text_primitives.h"

namespace morvane {

// Train code, stop number, station, arrival, departure, stop time, running time, distance.
using TimetableRow = TStringArray;
inline constexpr std::size_t kTimetableColumnCount = 8;

// answer: trimmed. Nothing is the no-data result ("</thead>" missing or within the first eleven
// characters); otherwise the rows in page order, maybe none. A row piece with fewer than nine
// cells shows its missing cells empty.
std::optional<std::vector<TimetableRow>> ParseTimetableAnswer(std::string_view answer);

// The eight cells of one row as views into the answer being scanned, valid during the call.
using TimetableCells = const std::array<std::string_view, 8>&;

// The same parse, done in the answer's own bytes (left in an unspecified state) and handing each
// row to on_row as it is cut: a huge answer costs no second copy. False is the no-data result.
bool ScanTimetableAnswer(std::string& answer, const std::function<void(TimetableCells)>& on_row);

// "/lieche/checi.php?checi=" and the trimmed code, percent-encoded byte by byte except the
// unreserved URL characters (A-Z a-z 0-9 - . _ ~): a typed blank, "#", "&", "?" or line break
// cannot break or change the request.
std::string TimetablePathFor(std::string_view typed_code);

const std::vector<std::string>& TimetableColumnCaptions();

}  // namespace morvane
