#pragma once

// The order a list shows its rows in when sorted by a column: by the column's kind of value,
// ties kept in the order the rows came in.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "lists/text_rows.h"

namespace morvane {

enum class SortKind {
  Text,      // byte order of the working text, digit runs by their value ("G2" before "G10")
  Clock,     // times of day, earliest first
  Duration,  // hours and minutes, shortest first ("9:04" before "39:20")
  Seats,     // most seats first: "有", then numbers from the largest; "0", "无" and "--" last both ways
};

// The cells that tell on which day a row's arrival time falls (ArrivalDayOffset).
struct ArrivalDayCells {
  std::size_t departure;
  std::size_t duration;
};

// Negative, zero or positive as a sorts before, with or after b as text.
int CompareText(std::string_view a, std::string_view b);

// The row numbers of rows in the order of their cell `cell` read as kind, or in the reverse of
// that order (queries/ticket_sort_keys.h); rows of equal value keep the order they came in either
// way. Rows whose cell does not read as kind come after the others in either direction. With
// arrival_day, times of day of a later day come after those of an earlier one: a train that
// arrives at 06:57 the next day arrives after one that arrives at 21:15 on the day it leaves; a
// row whose day does not read goes with the unreadable ones.
std::vector<std::uint32_t> SortedRowOrder(const TextRows& rows, std::size_t cell, SortKind kind, bool reversed,
                                          std::optional<ArrivalDayCells> arrival_day = std::nullopt);

}  // namespace morvane
