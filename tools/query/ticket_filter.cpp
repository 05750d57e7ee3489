/*
 * Reads the filter and sort options into a TicketFilter, or gives back a message for the first
 * value that does not fit. The options are read in a fixed order and reading stops at the first
 * bad one, so a caller gets one problem at a time. Nothing is printed here and no row is touched:
 * the caller reports the message and later applies the filter.
 */
#include "query/ticket_filter.h"

#include <algorithm>
#include <string_view>

#include "queries/ticket_facts.h"

namespace morvane::cli {

namespace {

// "--depart-after" as minutes after midnight, or a message.
std::optional<std::string> ReadTime(const CommandOptions& options, std::string_view name, std::optional<int>& into) {
  const auto text = options.Get(name);
  if (!text) return std::nullopt;
  into = ClockMinutes(*text);
  if (!into) return "--" + std::string(name) + " takes a time HH:MM from 00:00 to 23:59, not \"" + *text + "\"";
  return std::nullopt;
}

std::string SeatClassChoices() {
  std::string choices;
  for (const SeatClass& seat : kSeatClasses) {
    if (!choices.empty()) choices += ", ";
    choices.append(seat.Key).append(" (").append(seat.Caption).append(")");
  }
  return choices;
}

// Cuts at commas, strips spaces around each part and drops parts that are blank: " a, ,b" gives
// "a" and "b". The parts are views into text, so the string behind it must outlive them.
std::vector<std::string_view> CommaSeparated(std::string_view text) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t comma = text.find(',', start);
    const std::string_view part = text.substr(start, comma == std::string_view::npos ? comma : comma - start);
    const std::size_t first = part.find_first_not_of(' ');
    if (first != std::string_view::npos) parts.push_back(part.substr(first, part.find_last_not_of(' ') - first + 1));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return parts;
}

}  // namespace

std::variant<TicketFilter, std::string> ParseTicketFilter(const CommandOptions& options) {
  TicketFilter filter;
  if (const auto types = options.Get("type")) {
    for (const char c : *types) {
      if (c == ',' || c == ' ') continue;
      const char letter = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
      if (std::string_view("GDCZTKO").find(letter) == std::string_view::npos) {
        return "--type takes train types by letter: G, D, C, Z, T, K, O (the rest), such as GD or G,D; not \"" +
               *types + "\"";
      }
      // A repeated letter is kept once, in the order first typed: "g,D,G" gives "GD".
      if (filter.Types.find(letter) == std::string::npos) filter.Types += letter;
    }
    // Reached by a value of just commas and spaces, or an empty one; an empty Types would
    // otherwise look as if --type had not been given.
    if (filter.Types.empty()) return std::string("--type needs at least one of G, D, C, Z, T, K, O");
  }
  for (const auto& [name, into] : {std::pair<std::string_view, std::optional<int>*>{"depart-after", &filter.DepartAfter},
                                   {"depart-before", &filter.DepartBefore},
                                   {"arrive-before", &filter.ArriveBefore}}) {
    if (auto message = ReadTime(options, name, *into)) return *message;
  }
  if (const auto seats = options.Get("seat")) {
    for (const std::string_view name : CommaSeparated(*seats)) {
      const auto seat = SeatClassNamed(name);
      if (!seat) return "--seat takes seat classes " + SeatClassChoices() + "; not \"" + std::string(name) + "\"";
      // Naming a class twice is no error; the second mention adds nothing.
      if (std::find(filter.SeatClasses.begin(), filter.SeatClasses.end(), *seat) == filter.SeatClasses.end()) {
        filter.SeatClasses.push_back(*seat);
      }
    }
    if (filter.SeatClasses.empty()) return "--seat needs at least one seat class: " + SeatClassChoices();
  }
  if (const auto order = options.Get("sort")) {
    if (*order == "depart") {
      filter.Order = TicketOrder::kDepart;
    } else if (*order == "arrive") {
      filter.Order = TicketOrder::kArrive;
    } else if (*order == "duration") {
      filter.Order = TicketOrder::kDuration;
    } else {
      return "--sort takes depart, arrive or duration; not \"" + *order + "\"";
    }
  }
  filter.Reverse = options.Get("reverse").has_value();
  if (const auto limit = options.Get("limit")) {
    std::size_t value = 0;
    // The digit test comes before std::stoul, which would take a sign or leading blanks and ignore
    // trailing text. Nine digits at most (999999999) fit a 32-bit unsigned long, so the conversion
    // cannot throw.
    const bool digits = !limit->empty() && limit->size() <= 9 &&
                        limit->find_first_not_of("0123456789") == std::string::npos;
    if (digits) value = std::stoul(*limit);
    if (!digits || value == 0) return "--limit takes a whole number of trains above 0; not \"" + *limit + "\"";
    filter.Limit = value;
  }
  return filter;
}

}  // namespace morvane::cli
