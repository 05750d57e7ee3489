/*
 * Turns cell text into a rank and a value, which Ordered packs into one integer that can be
 * compared directly. Text that does not read gets the last rank.
 */
#include "queries/ticket_sort_keys.h"

#include <optional>

#include "queries/ticket_facts.h"

namespace morvane {

namespace {

// Ranks, in the order they are shown whatever the direction.
constexpr int kOffered = 0;
constexpr int kNoneLeftCounted = 1;  // "0"
constexpr int kNoneLeft = 2;         // "无"
constexpr int kNotSold = 3;          // "--"
constexpr int kUnread = 4;

constexpr RowSortKey kUnreadKey{kUnread, 0};

RowSortKey ValueKey(std::optional<int> value) {
  if (!value) return kUnreadKey;
  return {kOffered, *value};
}

}  // namespace

std::int64_t RowSortKey::Ordered(bool reversed) const {
  // The rank sits above the low 32 bits, and Value stays below 2^31, so reversing the value never
  // moves a row to another rank.
  return (std::int64_t{Rank} << 32) + (reversed ? kMaxSortValue - Value : Value);
}

RowSortKey ClockSortKey(std::string_view clock) { return ValueKey(ClockMinutes(clock)); }

RowSortKey ArrivalSortKey(std::string_view arrival, std::string_view departure,
                          std::string_view travel_time) {
  const auto arrives = ClockMinutes(arrival);
  const auto days = ArrivalDayOffset(departure, travel_time);
  if (!arrives || !days) return kUnreadKey;
  // "06:57" a day later is 1440 + 417 = 1857, after "21:15" on the departure day, 1275.
  return {kOffered, *days * 24 * 60 + *arrives};
}

RowSortKey TravelTimeSortKey(std::string_view travel_time) { return ValueKey(DurationMinutes(travel_time)); }

RowSortKey SeatSortKey(std::string_view seats) {
  // Counts have at most nine digits, so "有" (0) comes before the largest of them.
  constexpr std::int64_t kAboveEveryCount = 1'000'000'000;
  const SeatCell cell = ReadSeatCell(seats);
  if (!cell.Sold) return kUnreadKey;
  if (!*cell.Sold) return {kNotSold, 0};
  if (!cell.Count) return {*cell.Available ? kOffered : kNoneLeft, 0};
  if (*cell.Count == 0) return {kNoneLeftCounted, 0};
  // Subtracting puts larger counts first: 20 gives 999,999,980 and 5 gives 999,999,995.
  return {kOffered, kAboveEveryCount - *cell.Count};
}

}  // namespace morvane
