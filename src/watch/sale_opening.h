#pragma once

// When a watch's day goes on sale, and the wait of a watch for a day that is not on sale yet.
// The service sells today and the kQueryDayCount - 1 days after it; the newest of them opens each
// day at an opening time in China, so a day D opens on D - (kQueryDayCount - 1) at that time.
// The real opening differs from station to station and the program cannot know it: it is a
// setting (services.ini, SaleOpens), 08:00 unless set.

#include <chrono>
#include <functional>
#include <string>

#include "queries/query_dates.h"
#include "settings/service_settings.h"
#include "watch/ticket_watch.h"

namespace morvane {

// The day on which travel_day goes on sale.
inline CivilDate SaleOpeningDay(CivilDate travel_day) { return AddDays(travel_day, -(kQueryDayCount - 1)); }

// The instant travel_day goes on sale: its opening day at opens minutes after midnight in China.
std::chrono::system_clock::time_point SaleOpensAt(CivilDate travel_day, int opens);

// Whether a watch's day is the newest on sale or a later one: the service's refusal ("no") of
// such a day means that its sale has not opened yet, here or at the station's own later hour.
inline bool WatchDayNewestOrLater(const WatchDefinition& watch, CivilDate today) {
  return !(watch.Date < AddDays(today, kQueryDayCount - 1));
}

// "01月04日 08:00", UTF-8: when travel_day goes on sale.
std::string SaleOpeningText(CivilDate travel_day, int opens);

// The first poll of a watch whose day is not on sale yet: at the opening plus a jitter drawn
// once, between kLeastJitter and kMostJitter, so that the watches of one day do not all ask in
// the same second. A watch whose first poll time has passed polls at once.
class PreSaleWait final {
 public:
  using Duration = std::chrono::milliseconds;
  using TimePoint = std::chrono::system_clock::time_point;
  static constexpr Duration kLeastJitter{5'000};
  static constexpr Duration kMostJitter{60'000};
  // A long wait looks at the clock at least this often, so that a machine that slept or a clock
  // that was set does not keep the watch waiting past its opening.
  static constexpr Duration kLongestSleep{60'000};

  // random gives a number in [0, 1) for the jitter.
  PreSaleWait(CivilDate travel_day, int opens, const std::function<double()>& random);

  TimePoint Opening() const { return opening_; }
  TimePoint FirstPoll() const { return first_poll_; }
  // Whether the first poll is still to come at now.
  bool Waiting(TimePoint now) const { return now < first_poll_; }
  // How long to sleep at now before looking at the clock again: zero once the first poll is due.
  Duration SleepAt(TimePoint now) const;

 private:
  TimePoint opening_;
  TimePoint first_poll_;
};

}  // namespace morvane
