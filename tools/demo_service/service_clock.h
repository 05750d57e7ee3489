#pragma once

// The demo service's clock: the time in China by default, as the real service keeps it, or a
// time given for tests, running at real speed or faster so that a watch for returned tickets can
// be tried in minutes.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

#include "queries/query_dates.h"

namespace morvane::demo {

// Minutes since 1970-01-01 00:00 on the service's calendar.
using ClockMinute = std::int64_t;

ClockMinute MinuteOf(CivilDate date, int minute_of_day = 0);
CivilDate DateOf(ClockMinute minute);
inline int MinuteOfDay(ClockMinute minute) { return static_cast<int>(((minute % 1440) + 1440) % 1440); }

// "YYYY-MM-DDTHH:MM"; nothing for any other text or a day the calendar does not have.
std::optional<ClockMinute> ParseClockMinute(std::string_view text);

// "HH:MM" as minutes after midnight; nothing for any other text.
std::optional<int> ParseTimeOfDay(std::string_view text);

// The time of day the next day goes on sale, unless the service is told otherwise.
inline constexpr int kDefaultSaleOpens = 8 * 60;

// The time in China now.
ClockMinute ChinaMinuteNow();

// The largest speed taken: a simulated year in about six real minutes.
inline constexpr int kMaxClockSpeed = 100000;

class ServiceClock final {
 public:
  // The time in China at real speed.
  ServiceClock();
  // Starts at start (the time in China when nothing) and runs speed simulated minutes per real minute;
  // 0 stops it.
  ServiceClock(std::optional<ClockMinute> start, int speed);
  // As above, with the next day going on sale at sale_opens minutes after midnight.
  ServiceClock(std::optional<ClockMinute> start, int speed, int sale_opens);

  ClockMinute Now() const;
  int SaleOpens() const { return sale_opens_; }

 private:
  bool follows_china_time_;  // no start given and real speed: the clock itself
  ClockMinute start_;
  int speed_;
  int sale_opens_ = kDefaultSaleOpens;
  std::chrono::steady_clock::time_point began_;
};

// What an answer depends on of the service's time: the minute now and when the next day goes on
// sale. Made from a bare minute (with the usual opening) where the opening does not matter.
struct ServiceTime {
  ServiceTime(ClockMinute minute, int opens = kDefaultSaleOpens) : now(minute), sale_opens(opens) {}  // NOLINT
  ClockMinute now;
  int sale_opens;
};

}  // namespace morvane::demo
