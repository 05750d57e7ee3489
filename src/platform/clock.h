#pragma once

#include "queries/query_dates.h"

namespace morvane {

class Clock {
 public:
  virtual ~Clock() = default;
  // Today's date on the local calendar, read anew at every call.
  virtual CivilDate Today() const = 0;
};

}  // namespace morvane
