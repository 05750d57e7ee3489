#pragma once

// What the cells of a remaining-ticket row say, read as values: times, durations, the day the
// train arrives, the seats left of a class, the train's type letter and its route's two ends.
// Cells are working text (GBK) as the service wrote them; anything that does not read as the
// value asked for gives nothing, and the caller keeps the text.

#include <array>
#include <optional>
#include <string_view>

namespace morvane {

// "07:05" or "7:05", hours 0-23: minutes after midnight.
std::optional<int> ClockMinutes(std::string_view text);

// "5:30", "06:56", "57:57", hours up to 999: minutes in all.
std::optional<int> DurationMinutes(std::string_view text);

// The days after the departure day on which the train arrives: (departure + duration) / 24 h.
// "03:09" with "29:50" is 1; "22:12" with "1:50" is 1; "08:00" with "5:30" is 0.
std::optional<int> ArrivalDayOffset(std::string_view departure, std::string_view duration);

// A seat class's cell: "--" the class is not sold on this train, "无" none left, "有" some left
// without a count, a number that many left.
struct SeatCell {
  std::optional<bool> Sold;       // nothing when the text is none of the forms above
  std::optional<bool> Available;  // seats left; nothing when unknown
  std::optional<long> Count;      // only where the service wrote a number
};
SeatCell ReadSeatCell(std::string_view cell);

// Cells of a remaining-ticket row: the stations the passenger boards and leaves at, then the
// departure, the arrival (on the day ArrivalDayOffset gives) and the travel time.
inline constexpr int kFromStationCell = 3;
inline constexpr int kToStationCell = 4;
inline constexpr int kDepartureCell = 5;
inline constexpr int kArrivalCell = 6;
inline constexpr int kTravelTimeCell = 7;

// The seat classes of the ticket list in column order, by an English key and the list's caption
// (UTF-8); a class's cell in a row is kFirstSeatCell plus its place here. The fare list has the
// same classes in the same order.
struct SeatClass {
  std::string_view Key;
  std::string_view Caption;
};
inline constexpr int kFirstSeatCell = 8;
inline constexpr std::array<SeatClass, 9> kSeatClasses{{
    {"hard_seat", "硬座"},
    {"soft_seat", "软座"},
    {"hard_sleeper", "硬卧"},
    {"soft_sleeper", "软卧"},
    {"premium_seat", "特等座"},
    {"first_class", "一等座"},
    {"second_class", "二等座"},
    {"deluxe_soft_sleeper", "高级软卧"},
    {"no_seat", "无座"},
}};

// The place in kSeatClasses of a class named by its key or its caption (UTF-8), case-insensitive
// for the key; nothing for any other name.
std::optional<std::size_t> SeatClassNamed(std::string_view name);

// True when the cell leaves at least `at_least` seats: "有" counts as enough, a number by its value.
bool SeatsAtLeast(std::string_view cell, long at_least);

// The type of a train by the first letter of its code (case-insensitive): G, D, C, Z, T, K, or
// O for every other code.
char TrainTypeOf(std::string_view train_code);

// "G1(北京南-上海虹桥)": the route's two ends, the texts left and right of the first "-" between
// the first "(" and the last ")". Nothing when the caption has no such part.
struct RouteEnds {
  std::string_view Origin;
  std::string_view Terminus;
};
std::optional<RouteEnds> RouteEndsOfCaption(std::string_view caption);

}  // namespace morvane
