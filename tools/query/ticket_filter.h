#pragma once

// The filters and the order a script may ask of the ticket list, one reading per value, for the
// command line's options and a tool's arguments alike; the core's TicketFilter applies them to
// the parsed rows, the same in every output format. Every message names the value as the caller
// names it ("--seat", "seat_classes").

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "queries/ticket_filter.h"

namespace morvane::cli {

// Why a value given as text cannot be taken, naming what is allowed.
struct ValueProblem {
  std::string Message;
};
template <typename Value>
using ValueOr = std::variant<Value, ValueProblem>;

// Train types by letter (G, D, C, Z, T, K, O), any case, commas and blanks between: the letters.
ValueOr<std::string> ParseTrainTypes(std::string_view text, std::string_view name);
// A time of day HH:MM (H:MM too): minutes after midnight.
ValueOr<int> ParseClock(std::string_view text, std::string_view name);
// Seat classes separated by commas, each by its key or caption, places in kSeatClasses without
// repeats. At least one: leaving the value out is how every class is asked for.
ValueOr<std::vector<std::size_t>> ParseSeatClasses(std::string_view text, std::string_view name);
// depart, arrive or duration.
ValueOr<TicketOrder> ParseTicketOrder(std::string_view text, std::string_view name);
// A whole number of trains above 0, up to nine digits.
ValueOr<std::size_t> ParseTrainLimit(std::string_view text, std::string_view name);

// The filter as given, each value as text; nothing where it was not given.
struct TicketFilterText {
  std::optional<std::string> Types;
  std::optional<std::string> DepartAfter;
  std::optional<std::string> DepartBefore;
  std::optional<std::string> ArriveBefore;
  std::optional<std::string> Seats;
  std::optional<std::string> Sort;
  std::optional<std::string> Limit;
  bool Reverse = false;
};

// How the messages name the values.
struct TicketFilterNames {
  std::string_view Types;
  std::string_view DepartAfter;
  std::string_view DepartBefore;
  std::string_view ArriveBefore;
  std::string_view Seats;
  std::string_view Sort;
  std::string_view Limit;
};

// The filter, or the problem of the first bad value.
ValueOr<TicketFilter> ParseTicketFilter(const TicketFilterText& text, const TicketFilterNames& names);

}  // namespace morvane::cli
