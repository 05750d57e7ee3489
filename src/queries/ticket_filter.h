#pragma once

// The trains a ticket list keeps and the order it shows them in: by type, departure and arrival
// times and seats left, sorted by one of the times. Every front end that narrows or sorts the
// parsed rows of an answer goes through this.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "queries/remaining_ticket_query.h"
#include "queries/ticket_sort_keys.h"

namespace morvane {

enum class TicketOrder { kService, kDepart, kArrive, kDuration };

struct TicketFilter {
  std::string Types;               // type letters (G D C Z T K O); empty keeps every type
  std::optional<int> DepartAfter;  // minutes after midnight, inclusive
  std::optional<int> DepartBefore;
  std::optional<int> ArriveBefore;       // on the arrival day
  std::vector<std::size_t> SeatClasses;  // places in kSeatClasses; a train needs seats in one
  TicketOrder Order = TicketOrder::kService;
  bool Reverse = false;
  std::optional<std::size_t> Limit;

  // True when some rows of the answer may be left out.
  bool Narrows() const;
  // True when the rows are not written in the service's order, so they must be kept until the end.
  bool Reorders() const { return Order != TicketOrder::kService || Reverse; }
  bool Keeps(RemainingTicketCells cells) const;
};

// The row's place when sorted by order; every row is alike for the service's order.
RowSortKey TicketSortKey(TicketOrder order, RemainingTicketCells cells);

// The places of rows the filter has kept, in its order and up to its limit. Rows whose times do
// not read go last in either direction; equal keys keep the service's order.
std::vector<std::size_t> OrderedRows(const TicketFilter& filter, const std::vector<RemainingTicketRow>& rows);

}  // namespace morvane
