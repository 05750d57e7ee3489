#pragma once

#include <chrono>

#include "queries/query_dates.h"

namespace morvane {

class Clock {
 public:
  virtual ~Clock() = default;
  // Today in China (ChinaToday), read anew at every call.
  virtual CivilDate Today() const = 0;
  // The instant now: a watch for a day not on sale yet waits for the day's opening by it.
  virtual std::chrono::system_clock::time_point Now() const = 0;
};

}  // namespace morvane
