/*
 * Converts between calendar dates and minutes since 1970-01-01 00:00, and runs the demo service's
 * clock on that count. Parsed times and China's wall clock end up on the same scale, so they can
 * be compared and subtracted directly. A ServiceClock either reads the time in China anew at each
 * call or adds scaled elapsed time to a fixed start; the constructor settles which.
 */
#include "demo_service/service_clock.h"

#include <charconv>
#include <chrono>

namespace morvane::demo {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
std::int64_t DaysFromCivil(int year, int month, int day) {
  // Years are counted from March, so that a leap day comes last and shifts no other month.
  // 1970-01-01 is day 306 of the year 1969, 719468 days into the count, and the final subtraction
  // makes it 0.
  year -= month <= 2 ? 1 : 0;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int year_of_era = static_cast<int>(year - era * 400);
  const int day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

CivilDate CivilFromDays(std::int64_t days) {
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int day_of_era = static_cast<int>(days - era * 146097);
  const int year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const int day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const int mp = (5 * day_of_year + 2) / 153;
  const int day = day_of_year - (153 * mp + 2) / 5 + 1;
  const int month = mp < 10 ? mp + 3 : mp - 9;
  const int year = static_cast<int>(year_of_era + era * 400) + (month <= 2 ? 1 : 0);
  return CivilDate{year, month, day};
}

bool Digits(std::string_view text, int& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars accepts a leading minus, so "-5" would pass the first two tests; the search for
  // other characters rejects it.
  return error == std::errc{} && end == text.data() + text.size() &&
         text.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

ClockMinute MinuteOf(CivilDate date, int minute_of_day) {
  return DaysFromCivil(date.Year, date.Month, date.Day) * 1440 + minute_of_day;
}

CivilDate DateOf(ClockMinute minute) {
  // Division truncates towards zero, so negative minutes are shifted first: minute -1 gives day
  // -1, 31 December 1969, instead of day 0.
  return CivilFromDays(minute >= 0 ? minute / 1440 : (minute - 1439) / 1440);
}

std::optional<ClockMinute> ParseClockMinute(std::string_view text) {
  if (text.size() != 16 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':') {
    return std::nullopt;
  }
  int year = 0, month = 0, day = 0, hour = 0, minute = 0;
  if (!Digits(text.substr(0, 4), year) || !Digits(text.substr(5, 2), month) || !Digits(text.substr(8, 2), day) ||
      !Digits(text.substr(11, 2), hour) || !Digits(text.substr(14, 2), minute)) {
    return std::nullopt;
  }
  // A day of 45 gets past this test; the round trip through MinuteOf and DateOf holds the upper
  // end.
  if (month < 1 || month > 12 || day < 1 || hour > 23 || minute > 59) return std::nullopt;
  const CivilDate date{year, month, day};
  if (DateOf(MinuteOf(date)) != date) return std::nullopt;  // 31 April, 29 February of 2031
  return MinuteOf(date, hour * 60 + minute);
}

std::optional<int> ParseTimeOfDay(std::string_view text) {
  int hour = 0, minute = 0;
  if (text.size() != 5 || text[2] != ':' || !Digits(text.substr(0, 2), hour) || !Digits(text.substr(3, 2), minute)) {
    return std::nullopt;
  }
  if (hour > 23 || minute > 59) return std::nullopt;
  return hour * 60 + minute;
}

ClockMinute ChinaMinuteNow() {
  const auto now = std::chrono::system_clock::now();
  const auto in_china = std::chrono::floor<std::chrono::minutes>(now) + ChinaUtcOffset(now);
  return in_china.time_since_epoch().count();
}

ServiceClock::ServiceClock() : ServiceClock(std::nullopt, 1) {}

// Without a start but at another speed, the clock sets out from China's present time and then runs
// on the steady clock, which changes of the system time do not move.
ServiceClock::ServiceClock(std::optional<ClockMinute> start, int speed)
    : follows_china_time_(!start && speed == 1),
      start_(start ? *start : ChinaMinuteNow()),
      speed_(speed),
      began_(std::chrono::steady_clock::now()) {}

ServiceClock::ServiceClock(std::optional<ClockMinute> start, int speed, int sale_opens)
    : ServiceClock(start, speed) {
  sale_opens_ = sale_opens;
}

ClockMinute ServiceClock::Now() const {
  if (follows_china_time_) return ChinaMinuteNow();
  const auto real = std::chrono::steady_clock::now() - began_;
  // Scaled before the division to keep fractions of a minute: at speed 60, 1500 real ms make 90000
  // simulated ms, one full minute.
  const auto simulated = std::chrono::duration_cast<std::chrono::milliseconds>(real).count() * speed_;
  return start_ + simulated / 60000;
}

}  // namespace morvane::demo
