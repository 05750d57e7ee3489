#pragma once

// The core's typed rows of the four answers as JSON objects with English keys. Cells are working
// text (GBK) as the service wrote them; every cell's text stays in the object, a typed value
// beside it where the text reads as one (null where it does not).

#include <array>
#include <functional>
#include <string>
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

// One day of several, as an object of the "days" list: its date, caption, trains (the rows the
// filter keeps, each also handed to on_row) and trains_in_answer, appended to out. The day's
// caption (UTF-8) is given to on_caption before its rows.
ShownTickets AppendTicketDayJson(std::string& out, CivilDate date, TicketAnswer& answer, const TicketFilter& filter,
                                 std::string& scratch, const std::function<void(const std::string& caption)>& on_caption,
                                 const std::function<void(const TicketRow&)>& on_row);

// A day that failed: its date and the failure on one line (TicketDayFailureText).
JsonDocument TicketDayFailureJson(CivilDate date, const QueryFailure& failure);
// "获取数据失败！ (what happened)", UTF-8 on one line.
std::string TicketDayFailureText(const QueryFailure& failure);

JsonDocument FareJson(const FareRow& row);

JsonDocument AgencyJson(const AgencyRowView& row);

JsonDocument TimetableStopJson(const TimetableStop& stop);

// UTF-8 of a cell.
inline std::string Utf8Cell(std::string_view cell) { return Utf8FromAnsi(cell); }

}  // namespace morvane::cli
