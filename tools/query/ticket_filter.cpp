/*
 * Turns the option texts that filter, sort and limit a list of trains into one TicketFilter, or
 * into the first problem met. Each parser takes a text and the name to use for it in a message,
 * and returns a value or a ValueProblem; this common shape lets Take run any of them and store the
 * value in its field. Nothing is written here and no state is kept between calls.
 */
#include "query/ticket_filter.h"

#include <algorithm>
#include <string_view>
#include <tuple>

#include "queries/ticket_facts.h"

namespace morvane::cli {

namespace {

std::string SeatClassChoices() {
  std::string choices;
  for (const SeatClass& seat : kSeatClasses) {
    if (!choices.empty()) choices += ", ";
    choices.append(seat.Key).append(" (").append(seat.Caption).append(")");
  }
  return choices;
}

// The parts are views into text, which must outlive them. Spaces around a part are cut and empty
// parts dropped: " a, ,b," gives "a" and "b".
std::vector<std::string_view> CommaSeparated(std::string_view text) {
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t comma = text.find(',', start);
    // With no comma left, npos as the length takes the rest: "a,bc" gives "a" from start 0 with
    // length 1, then "bc" from start 2.
    const std::string_view part = text.substr(start, comma == std::string_view::npos ? comma : comma - start);
    const std::size_t first = part.find_first_not_of(' ');
    if (first != std::string_view::npos) parts.push_back(part.substr(first, part.find_last_not_of(' ') - first + 1));
    if (comma == std::string_view::npos) break;
    // After a trailing comma start equals text.size(), which substr still accepts; the last part
    // is then empty and dropped.
    start = comma + 1;
  }
  return parts;
}

// value into `into`, or the problem; nothing when not given.
template <typename Value, typename Into>
std::optional<ValueProblem> Take(const std::optional<std::string>& text, std::string_view name,
                                 ValueOr<Value> (*parse)(std::string_view, std::string_view), Into& into) {
  // An option not given leaves its field as TicketFilter set it up.
  if (!text) return std::nullopt;
  auto parsed = parse(*text, name);
  if (auto* problem = std::get_if<ValueProblem>(&parsed)) return std::move(*problem);
  into = std::move(std::get<Value>(parsed));
  return std::nullopt;
}

}  // namespace

// Keeps each type once, in capitals and in the order first given: "d, G,d" becomes "DG".
ValueOr<std::string> ParseTrainTypes(std::string_view text, std::string_view name) {
  std::string types;
  for (const char c : text) {
    if (c == ',' || c == ' ') continue;
    const char letter = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    if (std::string_view("GDCZTKO").find(letter) == std::string_view::npos) {
      return ValueProblem{std::string(name) +
                          " takes train types by letter: G, D, C, Z, T, K, O (the rest), such as GD or G,D; not \"" +
                          std::string(text) + "\""};
    }
    if (types.find(letter) == std::string::npos) types += letter;
  }
  if (types.empty()) return ValueProblem{std::string(name) + " needs at least one of G, D, C, Z, T, K, O"};
  return types;
}

ValueOr<int> ParseClock(std::string_view text, std::string_view name) {
  // The presence of a result decides, not its value, so a midnight counted as 0 is still accepted.
  if (const auto minutes = ClockMinutes(text)) return *minutes;
  return ValueProblem{std::string(name) + " takes a time HH:MM from 00:00 to 23:59, not \"" + std::string(text) + "\""};
}

// The values are indices into kSeatClasses, in the order given; a class given twice stays at its
// first place.
ValueOr<std::vector<std::size_t>> ParseSeatClasses(std::string_view text, std::string_view name) {
  std::vector<std::size_t> classes;
  for (const std::string_view part : CommaSeparated(text)) {
    const auto seat = SeatClassNamed(part);
    if (!seat) {
      return ValueProblem{std::string(name) + " takes seat classes " + SeatClassChoices() + "; not \"" +
                          std::string(part) + "\""};
    }
    if (std::find(classes.begin(), classes.end(), *seat) == classes.end()) classes.push_back(*seat);
  }
  if (classes.empty()) return ValueProblem{std::string(name) + " needs at least one seat class: " + SeatClassChoices()};
  return classes;
}

// The words are matched exactly, so "Depart" is refused, though train types may be in either case.
ValueOr<TicketOrder> ParseTicketOrder(std::string_view text, std::string_view name) {
  if (text == "depart") return TicketOrder::kDepart;
  if (text == "arrive") return TicketOrder::kArrive;
  if (text == "duration") return TicketOrder::kDuration;
  return ValueProblem{std::string(name) + " takes depart, arrive or duration; not \"" + std::string(text) + "\""};
}

ValueOr<std::size_t> ParseTrainLimit(std::string_view text, std::string_view name) {
  std::size_t value = 0;
  // Nine digits at most keep the value to 999999999, which fits even a 32-bit unsigned long, so
  // stoul cannot throw. Signs and blanks are refused as non-digits; leading zeros pass, so "007"
  // is 7.
  const bool digits = !text.empty() && text.size() <= 9 && text.find_first_not_of("0123456789") == std::string::npos;
  if (digits) value = std::stoul(std::string(text));
  // "0" and "000" are all digits and get past the first test, so zero is refused by its value.
  if (!digits || value == 0) {
    return ValueProblem{std::string(name) + " takes a whole number of trains above 0; not \"" + std::string(text) + "\""};
  }
  return value;
}

ValueOr<TicketFilter> ParseTicketFilter(const TicketFilterText& text, const TicketFilterNames& names) {
  TicketFilter filter;
  // Each || below runs its Take only while the ones before it found no problem, so one problem is
  // reported at a time: a bad type together with a limit of 0 gives the message about the type.
  // The order of the chain is the order of the messages.
  std::optional<ValueProblem> problem;
  (problem = Take(text.Types, names.Types, &ParseTrainTypes, filter.Types)) ||
      (problem = Take(text.DepartAfter, names.DepartAfter, &ParseClock, filter.DepartAfter)) ||
      (problem = Take(text.DepartBefore, names.DepartBefore, &ParseClock, filter.DepartBefore)) ||
      (problem = Take(text.ArriveBefore, names.ArriveBefore, &ParseClock, filter.ArriveBefore)) ||
      (problem = Take(text.Seats, names.Seats, &ParseSeatClasses, filter.SeatClasses)) ||
      (problem = Take(text.Sort, names.Sort, &ParseTicketOrder, filter.Order)) ||
      (problem = Take(text.Limit, names.Limit, &ParseTrainLimit, filter.Limit));
  if (problem) return std::move(*problem);
  // A plain flag with nothing to parse, so it needs no Take.
  filter.Reverse = text.Reverse;
  return filter;
}

}  // namespace morvane::cli
