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

  ClockMinute Now() const;

 private:
  bool follows_china_time_;  // no start given and real speed: the clock itself
  ClockMinute start_;
  int speed_;
  std::chrono::steady_clock::time_point began_;
};

}  // namespace morvane::demo
