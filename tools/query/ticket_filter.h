#pragma once

// The filters and the order a script may ask of the ticket list, read from the command line or a
// tool's arguments; the core's TicketFilter applies them to the parsed rows, the same in every
// output format.

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "queries/ticket_filter.h"
#include "query/cli_options.h"

namespace morvane::cli {

// The filter as given, each value as text; nothing where it was not given.
struct TicketFilterText {
  std::optional<std::string> Types;
  std::optional<std::string> DepartAfter;
  std::optional<std::string> DepartBefore;
  std::optional<std::string> ArriveBefore;
  std::optional<std::string> Seats;  // classes separated by commas
  std::optional<std::string> Sort;
  std::optional<std::string> Limit;
  bool Reverse = false;
};

// How the messages name the values: the command line's options or a tool's arguments.
struct TicketFilterNames {
  std::string_view Types;
  std::string_view DepartAfter;
  std::string_view DepartBefore;
  std::string_view ArriveBefore;
  std::string_view Seats;
  std::string_view Sort;
  std::string_view Limit;
};

// Seat classes separated by commas, each by its key or caption, places in kSeatClasses without
// repeats; or the message, naming the value by name. At least one class is needed: leaving the
// value out is how every class is asked for.
std::variant<std::vector<std::size_t>, std::string> ParseSeatClasses(std::string_view text, std::string_view name);

// The filter, or the message for the first bad value (naming what is allowed).
std::variant<TicketFilter, std::string> ParseTicketFilter(const TicketFilterText& text, const TicketFilterNames& names);

// The filter of --type, --depart-after, --depart-before, --arrive-before, --seat, --sort,
// --reverse and --limit.
std::variant<TicketFilter, std::string> ParseTicketFilter(const CommandOptions& options);

}  // namespace morvane::cli
