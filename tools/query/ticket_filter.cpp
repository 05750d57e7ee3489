#include "query/ticket_filter.h"

#include <algorithm>
#include <string_view>
#include <tuple>

#include "queries/ticket_facts.h"

namespace morvane::cli {

namespace {

// A time of day as minutes after midnight, or a message.
std::optional<std::string> ReadTime(const std::optional<std::string>& text, std::string_view name,
                                    std::optional<int>& into) {
  if (!text) return std::nullopt;
  into = ClockMinutes(*text);
  if (!into) return std::string(name) + " takes a time HH:MM from 00:00 to 23:59, not \"" + *text + "\"";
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

std::variant<std::vector<std::size_t>, std::string> ParseSeatClasses(std::string_view text, std::string_view name) {
  std::vector<std::size_t> classes;
  for (const std::string_view part : CommaSeparated(text)) {
    const auto seat = SeatClassNamed(part);
    if (!seat) return std::string(name) + " takes seat classes " + SeatClassChoices() + "; not \"" + std::string(part) + "\"";
    if (std::find(classes.begin(), classes.end(), *seat) == classes.end()) classes.push_back(*seat);
  }
  if (classes.empty()) return std::string(name) + " needs at least one seat class: " + SeatClassChoices();
  return classes;
}

std::variant<TicketFilter, std::string> ParseTicketFilter(const TicketFilterText& text, const TicketFilterNames& names) {
  TicketFilter filter;
  const auto named = [](std::string_view name) { return std::string(name); };
  if (const auto& types = text.Types) {
    for (const char c : *types) {
      if (c == ',' || c == ' ') continue;
      const char letter = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
      if (std::string_view("GDCZTKO").find(letter) == std::string_view::npos) {
        return named(names.Types) + " takes train types by letter: G, D, C, Z, T, K, O (the rest), such as GD or G,D; not \"" +
               *types + "\"";
      }
      if (filter.Types.find(letter) == std::string::npos) filter.Types += letter;
    }
    if (filter.Types.empty()) return named(names.Types) + " needs at least one of G, D, C, Z, T, K, O";
  }
  const std::tuple<const std::optional<std::string>&, std::string_view, std::optional<int>*> times[] = {
      {text.DepartAfter, names.DepartAfter, &filter.DepartAfter},
      {text.DepartBefore, names.DepartBefore, &filter.DepartBefore},
      {text.ArriveBefore, names.ArriveBefore, &filter.ArriveBefore}};
  for (const auto& [value, name, into] : times) {
    if (auto message = ReadTime(value, name, *into)) return *message;
  }
  if (const auto& seats = text.Seats) {
    auto classes = ParseSeatClasses(*seats, names.Seats);
    if (auto* problem = std::get_if<std::string>(&classes)) return std::move(*problem);
    filter.SeatClasses = std::move(std::get<std::vector<std::size_t>>(classes));
  }
  if (const auto& order = text.Sort) {
    if (*order == "depart") {
      filter.Order = TicketOrder::kDepart;
    } else if (*order == "arrive") {
      filter.Order = TicketOrder::kArrive;
    } else if (*order == "duration") {
      filter.Order = TicketOrder::kDuration;
    } else {
      return named(names.Sort) + " takes depart, arrive or duration; not \"" + *order + "\"";
    }
  }
  filter.Reverse = text.Reverse;
  if (const auto& limit = text.Limit) {
    std::size_t value = 0;
    const bool digits = !limit->empty() && limit->size() <= 9 &&
                        limit->find_first_not_of("0123456789") == std::string::npos;
    if (digits) value = std::stoul(*limit);
    if (!digits || value == 0) return named(names.Limit) + " takes a whole number of trains above 0; not \"" + *limit + "\"";
    filter.Limit = value;
  }
  return filter;
}

std::variant<TicketFilter, std::string> ParseTicketFilter(const CommandOptions& options) {
  const TicketFilterText text{options.Get("type"),      options.Get("depart-after"), options.Get("depart-before"),
                              options.Get("arrive-before"), options.Get("seat"),     options.Get("sort"),
                              options.Get("limit"),     options.Get("reverse").has_value()};
  return ParseTicketFilter(text, {"--type", "--depart-after", "--depart-before", "--arrive-before", "--seat", "--sort",
                                  "--limit"});
}

}  // namespace morvane::cli
