/*
 * Sorts row numbers, not rows: the result is a permutation of indices into an unchanged TextRows.
 * Text columns compare cells directly through CompareText; the other kinds first turn each cell
 * into a number and sort by that. Both paths use a stable sort, which is what keeps ties in
 * incoming order.
 */
#include "lists/row_order.h"

#include <algorithm>
#include <numeric>

#include "queries/ticket_sort_keys.h"

namespace morvane {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Where a value's kind puts a cell; the same keys order the command-line client's trains.
RowSortKey KeyOf(std::string_view cell, SortKind kind) {
  switch (kind) {
    case SortKind::Clock:
      return ClockSortKey(cell);
    case SortKind::Duration:
      return TravelTimeSortKey(cell);
    case SortKind::Seats:
      return SeatSortKey(cell);
    case SortKind::Text:
      break;
  }
  // SortedRowOrder handles Text before it asks for keys, so this empty key plays no part in its
  // order.
  return {};
}

}  // namespace

int CompareText(std::string_view a, std::string_view b) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      // A run of digits against a run of digits: by value, leading zeros aside.
      std::size_t a_end = i;
      std::size_t b_end = j;
      while (a_end < a.size() && IsDigit(a[a_end])) ++a_end;
      while (b_end < b.size() && IsDigit(b[b_end])) ++b_end;
      std::size_t a_start = i;
      std::size_t b_start = j;
      while (a_start + 1 < a_end && a[a_start] == '0') ++a_start;
      while (b_start + 1 < b_end && b[b_start] == '0') ++b_start;
      // With leading zeros gone, the longer run is the larger number, and runs of equal length
      // compare digit by digit. Nothing is converted, so no run can overflow. "G2" against "G10"
      // gives lengths 1 and 2, hence -1.
      const std::size_t a_length = a_end - a_start;
      const std::size_t b_length = b_end - b_start;
      if (a_length != b_length) return a_length < b_length ? -1 : 1;
      if (const int order = a.substr(a_start, a_length).compare(b.substr(b_start, b_length)); order != 0) {
        return order < 0 ? -1 : 1;
      }
      i = a_end;
      j = b_end;
      continue;
    }
    // Unsigned, because bytes from 0x80 up would be negative in a signed char and sort before
    // ASCII.
    const auto x = static_cast<unsigned char>(a[i]);
    const auto y = static_cast<unsigned char>(b[j]);
    if (x != y) return x < y ? -1 : 1;
    ++i;
    ++j;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  // The same value written with other leading zeros: the texts themselves decide.
  return a.compare(b) < 0 ? -1 : (a.compare(b) > 0 ? 1 : 0);
}

std::vector<std::uint32_t> SortedRowOrder(const TextRows& rows, std::size_t cell, SortKind kind, bool reversed,
                                          std::optional<ArrivalDayCells> arrival_day) {
  std::vector<std::uint32_t> order(rows.RowCount());
  std::iota(order.begin(), order.end(), std::uint32_t{0});
  if (kind == SortKind::Text) {
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t x, std::uint32_t y) {
      const int compared = CompareText(rows.Cell(x, cell), rows.Cell(y, cell));
      // Swapping the comparison, rather than reversing the finished order, leaves equal rows as
      // they came.
      return reversed ? compared > 0 : compared < 0;
    });
    return order;
  }
  // Each cell read once, not once per comparison.
  std::vector<std::int64_t> keys(rows.RowCount());
  for (std::size_t row = 0; row < keys.size(); ++row) {
    const RowSortKey key = arrival_day && kind == SortKind::Clock
                               ? ArrivalSortKey(rows.Cell(row, cell), rows.Cell(row, arrival_day->departure),
                                                rows.Cell(row, arrival_day->duration))
                               : KeyOf(rows.Cell(row, cell), kind);
    // The direction goes into the key here, so the sort below is ascending both ways.
    keys[row] = key.Ordered(reversed);
  }
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t x, std::uint32_t y) { return keys[x] < keys[y]; });
  return order;
}

}  // namespace morvane
