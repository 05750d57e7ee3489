#pragma once

// The core's typed rows of the four answers as JSON objects with English keys. Cells are working
// text (GBK) as the service wrote them; every cell's text stays in the object, a typed value
// beside it where the text reads as one (null where it does not).

#include <array>
#include <optional>
#include <string_view>

#include "queries/ticket_filter.h"
#include "queries/typed_queries.h"
#include "query/json_output.h"
#include "web/text_primitives.h"

namespace morvane::cli {

JsonDocument TicketJson(const TicketRow& row);

// The same object written straight to out, without building it: a huge answer's trains go out
// many times faster so. scratch is working space that may be reused from row to row.
void AppendTicketJson(std::string& out, const TicketRow& row, std::string& scratch);

// The "query" member of a ticket answer: the command, the day as asked, the stations as they went
// out and, where it narrows or reorders, the filter.
JsonDocument TicketQueryJson(std::string_view date, const RouteAndDay& route, const TicketFilter& filter);

JsonDocument FareJson(const FareRow& row);

JsonDocument AgencyJson(const AgencyRowView& row);

JsonDocument TimetableStopJson(const TimetableStop& stop);

// UTF-8 of a cell.
inline std::string Utf8Cell(std::string_view cell) { return Utf8FromAnsi(cell); }

}  // namespace morvane::cli
