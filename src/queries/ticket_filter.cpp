/*
 * Tests one row against the conditions that are set, all of which must hold, and separately orders
 * rows that were already kept. OrderedRows does not call Keeps, so the caller filters first. A
 * time that does not read fails a condition set on it, yet still gets a place in a sorted list.
 */
#include "queries/ticket_filter.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "queries/ticket_facts.h"

namespace morvane {

bool TicketFilter::Narrows() const {
  return !Types.empty() || DepartAfter || DepartBefore || ArriveBefore || !SeatClasses.empty() || Limit;
}

bool TicketFilter::Keeps(RemainingTicketCells cells) const {
  if (!Types.empty() && Types.find(TrainTypeOf(cells[kTrainCodeCell])) == std::string::npos) return false;
  if (DepartAfter || DepartBefore) {
    const auto departs = ClockMinutes(cells[kDepartureCell]);
    // Both bounds are inclusive: with DepartAfter at 480, "08:00" stays and "07:59" goes.
    if (!departs || (DepartAfter && *departs < *DepartAfter) || (DepartBefore && *departs > *DepartBefore))
      return false;
  }
  if (ArriveBefore) {
    const auto arrives = ClockMinutes(cells[kArrivalCell]);
    if (!arrives || *arrives > *ArriveBefore) return false;
  }
  // One class with a seat left is enough, so the row goes only when every chosen class fails.
  if (!SeatClasses.empty() && std::none_of(SeatClasses.begin(), SeatClasses.end(), [&](std::size_t seat) {
        return SeatsAtLeast(cells[kFirstSeatCell + seat], 1);
      })) {
    return false;
  }
  return true;
}

RowSortKey TicketSortKey(TicketOrder order, RemainingTicketCells cells) {
  switch (order) {
    case TicketOrder::kService:
      break;
    case TicketOrder::kDepart:
      return ClockSortKey(cells[kDepartureCell]);
    case TicketOrder::kArrive:
      return ArrivalSortKey(cells[kArrivalCell], cells[kDepartureCell], cells[kTravelTimeCell]);
    case TicketOrder::kDuration:
      return TravelTimeSortKey(cells[kTravelTimeCell]);
  }
  return {};
}

std::vector<std::size_t> OrderedRows(const TicketFilter& filter,
                                     const std::vector<RemainingTicketRow>& rows) {
  std::vector<std::size_t> order(rows.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  if (filter.Order == TicketOrder::kService) {
    // Sort keys are all equal for the service's order, so a stable sort would change nothing here.
    if (filter.Reverse) std::reverse(order.begin(), order.end());
  } else {
    // Each row's cells read once, not once per comparison.
    std::vector<std::int64_t> keys(rows.size());
    std::vector<std::string_view> cells;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      cells.assign(rows[i].begin(), rows[i].end());
      // The direction is already in the key, so the sort below is always ascending and ties keep
      // the service's order even when reversed.
      keys[i] = TicketSortKey(filter.Order, cells).Ordered(filter.Reverse);
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
  }
  // Cut last, so the limit keeps the first rows of the finished order.
  if (filter.Limit && order.size() > *filter.Limit) order.resize(*filter.Limit);
  return order;
}

}  // namespace morvane
