#pragma once

// The rows of the four answers as typed JSON objects with English keys. Cells are working text
// (GBK) as the service wrote them; every cell's text stays in the object, a typed value beside
// it where the text reads as one (null where it does not).

#include <array>
#include <optional>
#include <string_view>

#include "queries/remaining_ticket_query.h"
#include "query/json_output.h"
#include "web/text_primitives.h"

namespace morvane::cli {

// A ticket-list row (its cells 0 to 17).
JsonDocument TicketJson(RemainingTicketCells cells);

// The same object written straight to out, without building it: a huge answer's trains go out
// many times faster so. scratch is working space that may be reused from row to row.
void AppendTicketJson(std::string& out, RemainingTicketCells cells, std::string& scratch);

// A fare-list row (its 12 shown columns).
JsonDocument FareJson(const TStringArray& fare_row);

// An agency row: name, address, opening hours, windows.
JsonDocument AgencyJson(const std::array<std::string_view, 4>& cells);

// A timetable row: train, stop number, station, arrival, departure, stop, running time, distance.
JsonDocument TimetableStopJson(const std::array<std::string_view, 8>& cells);

// "298.0", "1610": a fare in yuan; nothing for "--" or any other text.
std::optional<double> YuanOf(std::string_view text);

// UTF-8 of a cell.
inline std::string Utf8Cell(std::string_view cell) { return Utf8FromAnsi(cell); }

}  // namespace morvane::cli
