#pragma once

// The filters and the order a script may ask of the ticket list: applied to the parsed rows, the
// same in every output format.

#include <cstddef>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "queries/remaining_ticket_query.h"
#include "query/cli_options.h"

namespace morvane::cli {

enum class TicketOrder { kService, kDepart, kArrive, kDuration };

struct TicketFilter {
  std::string Types;                  // type letters (G D C Z T K O); empty keeps every type
  std::optional<int> DepartAfter;     // minutes after midnight, inclusive
  std::optional<int> DepartBefore;
  std::optional<int> ArriveBefore;    // on the arrival day
  std::vector<std::size_t> SeatClasses;  // places in kSeatClasses; a train needs seats in one
  TicketOrder Order = TicketOrder::kService;
  bool Reverse = false;
  std::optional<std::size_t> Limit;

  // True when some rows of the answer may be left out.
  bool Narrows() const;
  // True when the rows are not written in the service's order, so they must be kept until the end.
  bool Reorders() const { return Order != TicketOrder::kService || Reverse; }
  bool Keeps(RemainingTicketCells cells) const;
  // The row's place in Order: smaller first; nothing when its cells do not read as the key.
  std::optional<int> SortKey(RemainingTicketCells cells) const;
};

// The filter of --type, --depart-after, --depart-before, --arrive-before, --seat, --sort,
// --reverse and --limit, or the usage message for the first bad value (naming what is allowed).
std::variant<TicketFilter, std::string> ParseTicketFilter(const CommandOptions& options);

// The places of rows the filter has kept, in its order and up to its limit.
std::vector<std::size_t> OrderedRows(const TicketFilter& filter, const std::vector<RemainingTicketRow>& rows);

}  // namespace morvane::cli
