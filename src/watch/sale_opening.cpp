#include "watch/sale_opening.h"

#include <algorithm>
#include <cmath>

#include "web/text_primitives.h"

namespace morvane {

std::chrono::system_clock::time_point SaleOpensAt(CivilDate travel_day, int opens) {
  const CivilDate day = SaleOpeningDay(travel_day);
  const std::chrono::sys_days midnight{std::chrono::year_month_day{
      std::chrono::year{day.Year}, std::chrono::month{static_cast<unsigned>(day.Month)},
      std::chrono::day{static_cast<unsigned>(day.Day)}}};
  // The wall time in China read as if it were UTC, moved back by China's offset at that instant;
  // a second look settles the offset where it changed in between (the summers of 1986 to 1991).
  const std::chrono::system_clock::time_point wall = midnight + std::chrono::minutes{opens};
  const auto first = wall - ChinaUtcOffset(wall - std::chrono::hours{8});
  return wall - ChinaUtcOffset(first);
}

std::string SaleOpeningText(CivilDate travel_day, int opens) {
  const CivilDate day = SaleOpeningDay(travel_day);
  return TwoDigits(day.Month) + "月" + TwoDigits(day.Day) + "日 " + HoursAndMinutes(opens);
}

PreSaleWait::PreSaleWait(CivilDate travel_day, int opens, const std::function<double()>& random)
    : opening_(SaleOpensAt(travel_day, opens)) {
  const double draw = std::clamp(random ? random() : 0.5, 0.0, 1.0);
  const auto spread = static_cast<double>((kMostJitter - kLeastJitter).count());
  first_poll_ = opening_ + kLeastJitter + Duration{static_cast<Duration::rep>(std::llround(spread * draw))};
}

PreSaleWait::Duration PreSaleWait::SleepAt(TimePoint now) const {
  if (!Waiting(now)) return Duration::zero();
  // Rounded up, so that the sleep never wakes a moment before the poll is due.
  return std::min(std::chrono::ceil<Duration>(first_poll_ - now), kLongestSleep);
}

}  // namespace morvane
