#pragma once

// The query days offered by the date box and the day a query goes out for.

#include <chrono>
#include <compare>
#include <string>
#include <vector>

namespace morvane {

struct CivilDate {
  int Year = 1970;
  int Month = 1;
  int Day = 1;
  friend auto operator<=>(const CivilDate&, const CivilDate&) = default;
};

// The offset of China's time from UTC at instant, from the tz database's Asia/Shanghai: the
// system's zone file ($TZDIR or /usr/share/zoneinfo), else ICU's copy of the zone.
std::chrono::minutes ChinaUtcOffset(std::chrono::system_clock::time_point instant);

// The calendar day in China at instant. The service sells by this day, whatever time zone the
// machine is set to.
CivilDate ChinaDateAt(std::chrono::system_clock::time_point instant);

// ChinaDateAt(now): the first day on sale.
CivilDate ChinaToday();

inline constexpr int kQueryDayCount = 15;

CivilDate AddDays(CivilDate date, int days);

// "2011年05月05日" in working text.
std::string FormatQueryDate(CivilDate date);

// Today and the 14 following days, formatted; the prompt is not included.
std::vector<std::string> QueryDateItems(CivilDate today);

// Two digits with a leading zero.
std::string TwoDigits(int value);

// "08:05" for 485 minutes: a time of day, or a span with hours past 99 as they come ("123:00").
std::string HoursAndMinutes(int minutes);

}  // namespace morvane
