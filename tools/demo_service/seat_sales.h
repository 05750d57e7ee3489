#pragma once

// How the seats of the demo railway sell: each class of each run of a train sells as its day
// nears, and now and then a few come back as returned tickets before they sell again. A pure
// function of the clock, so that two queries in the same minute agree.

#include <cstddef>
#include <memory>
#include <string>

#include "demo_service/railway_model.h"
#include "demo_service/service_clock.h"

namespace morvane::demo {

// Tickets go on sale this many days before the departure.
inline constexpr int kSaleDays = 15;

// The last day on sale at now: 14 days after today once the day's sale has opened at sale_opens
// (minutes after midnight), 13 before.
CivilDate LastDayOnSale(ClockMinute now, int sale_opens);

// True for today up to the last day on sale.
bool OnSale(CivilDate day, ClockMinute now, int sale_opens);

// Seats left at now in a class the train carries, from stop from to stop to, on the run that
// leaves from at departure. None once it has left.
int SeatsLeft(const Train& train, SeatColumn column, std::size_t from, std::size_t to, ClockMinute departure,
              ClockMinute now);

// SeatsLeft for the trains of one railway, quicker: the replay of each run and class is kept and
// carried on to later minutes, so that the pages after the first in a minute replay nothing and
// those of a later minute only the requests since. The same numbers as SeatsLeft; safe to call from
// several threads. Keeps at most max_runs replays (16 for fewer: one a shard), dropping the longest
// unused.
class SeatSales final {
 public:
  static constexpr std::size_t kDefaultMaxRuns = 2048;

  explicit SeatSales(const Railway& railway, std::size_t max_runs = kDefaultMaxRuns);
  ~SeatSales();
  SeatSales(const SeatSales&) = delete;
  SeatSales& operator=(const SeatSales&) = delete;

  // As SeatsLeft; a train of another railway is replayed from the start.
  int SeatsLeft(const Train& train, SeatColumn column, std::size_t from, std::size_t to, ClockMinute departure,
                ClockMinute now);

  // The replays kept.
  std::size_t KeptRuns() const;

 private:
  struct Shard;
  const Railway& railway_;
  std::unique_ptr<Shard[]> shards_;
};

// The seat sales of DemoRailway(), which the service's pages share.
SeatSales& DemoSeatSales();

// The ticket grid's cell: "无" for none, the number up to 99, "有" for more.
std::string SeatCell(int left);

}  // namespace morvane::demo
