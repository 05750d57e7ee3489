/*
 * Reads cells by their exact shape: text that misses the expected form gives an empty result
 * rather than a half-read value, except that a train code always gets a letter. Clock times and
 * durations share one parser and differ only in the hours they admit, and the arrival day is
 * worked out from both. Seat questions are answered from what ReadSeatCell finds. Route ends are
 * views into the caller's caption, so they last only as long as that text.
 */
#include "queries/ticket_facts.h"

#include <charconv>

#include "web/ascii_case.h"
#include "web/text_primitives.h"

namespace morvane {

namespace {

bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Checks nothing itself: callers pass text that AllDigits accepted and that is at most three
// digits long, so int cannot overflow.
int NumberOf(std::string_view digits) {
  int value = 0;
  for (const char c : digits) value = value * 10 + (c - '0');
  return value;
}

// "H:MM" with 1 to max_hour_digits hour digits and two minute digits below 60.
std::optional<int> HoursAndMinutes(std::string_view text, std::size_t max_hour_digits) {
  const std::size_t colon = text.find(':');
  // The size test forces exactly two characters after the colon, so "7:5" and "07:055" both fail.
  if (colon == std::string_view::npos || colon == 0 || colon > max_hour_digits || text.size() != colon + 3) {
    return std::nullopt;
  }
  const std::string_view hours = text.substr(0, colon);
  const std::string_view minutes = text.substr(colon + 1);
  if (!AllDigits(hours) || !AllDigits(minutes) || NumberOf(minutes) >= 60) return std::nullopt;
  return NumberOf(hours) * 60 + NumberOf(minutes);
}

}  // namespace

std::optional<int> ClockMinutes(std::string_view text) {
  const auto minutes = HoursAndMinutes(text, 2);
  // "23:59" gives 1439 and passes; "24:00" gives 1440 and does not.
  if (!minutes || *minutes >= 24 * 60) return std::nullopt;
  return minutes;
}

std::optional<int> DurationMinutes(std::string_view text) { return HoursAndMinutes(text, 3); }

std::optional<int> ArrivalDayOffset(std::string_view departure, std::string_view duration) {
  const auto leaves = ClockMinutes(departure);
  const auto takes = DurationMinutes(duration);
  if (!leaves || !takes) return std::nullopt;
  // Whole days only: "22:12" is 1332, plus 110 for "1:50" makes 1442, and 1442 / 1440 is 1.
  return (*leaves + *takes) / (24 * 60);
}

SeatCell ReadSeatCell(std::string_view cell) {
  // Cells are GBK and these literals UTF-8, so they are converted, once, before any comparison.
  static const std::string some = AnsiFromUtf8("有");
  static const std::string none = AnsiFromUtf8("无");
  if (cell == "--") return {false, false, std::nullopt};
  if (cell == none) return {true, false, std::nullopt};
  if (cell == some) return {true, true, std::nullopt};
  long count = 0;
  // Nine digits at most keep the count within a 32-bit long.
  if (AllDigits(cell) && cell.size() <= 9 &&
      std::from_chars(cell.data(), cell.data() + cell.size(), count).ec == std::errc()) {
    return {true, count > 0, count};
  }
  return {};
}

std::optional<std::size_t> SeatClassNamed(std::string_view name) {
  for (std::size_t i = 0; i < kSeatClasses.size(); ++i) {
    if (EqualsNoCaseAscii(name, kSeatClasses[i].Key) || name == kSeatClasses[i].Caption) return i;
  }
  return std::nullopt;
}

bool SeatsAtLeast(std::string_view cell, long at_least) {
  const SeatCell seats = ReadSeatCell(cell);
  if (!seats.Available.value_or(false)) return false;
  // A cell without a count passes whatever at_least is.
  return !seats.Count || *seats.Count >= at_least;
}

char TrainTypeOf(std::string_view train_code) {
  if (train_code.empty()) return 'O';
  char letter = train_code.front();
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
  constexpr std::string_view kTypes = "GDCZTK";
  return kTypes.find(letter) == std::string_view::npos ? 'O' : letter;
}

std::optional<RouteEnds> RouteEndsOfCaption(std::string_view caption) {
  const std::size_t open = caption.find('(');
  const std::size_t close = caption.rfind(')');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) return std::nullopt;
  const std::string_view inside = caption.substr(open + 1, close - open - 1);
  // Steps over whole characters: the "-" is looked for among single bytes only.
  for (std::size_t i = 0; i < inside.size(); ++i) {
    // A byte in this range opens a two-byte GBK character, so its second byte is stepped over too.
    const auto byte = static_cast<unsigned char>(inside[i]);
    if (byte >= 0x81 && byte <= 0xFE && i + 1 < inside.size()) {
      ++i;
      continue;
    }
    if (inside[i] == '-') return RouteEnds{inside.substr(0, i), inside.substr(i + 1)};
  }
  return std::nullopt;
}

}  // namespace morvane
