#pragma once

#include "queries/query_dates.h"

namespace morvane {

class Clock {
 public:
  virtual ~Clock() = default;
  // Today in China (ChinaToday), read anew at every call.
  virtual CivilDate Today() const = 0;
};

}  // namespace morvane
