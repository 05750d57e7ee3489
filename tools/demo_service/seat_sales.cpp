#include "demo_service/seat_sales.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "demo_service/demo_random.h"
#include "demo_service/station_places.h"

namespace morvane::demo {

namespace {

// Places of each class on one run.
constexpr std::array<int, kSeatColumnCount> kCapacity{1000, 150, 500, 120, 20, 80, 900, 16, 150};

constexpr int kReturnsPerRun = 10;
// Returned tickets come in during the last days before the departure.
constexpr int kReturnWindow = 4 * 1440;

}  // namespace

CivilDate LastDayOnSale(ClockMinute now, int sale_opens) {
  return AddDays(DateOf(now), MinuteOfDay(now) >= sale_opens ? kSaleDays - 1 : kSaleDays - 2);
}

bool OnSale(CivilDate day, ClockMinute now, int sale_opens) {
  const ClockMinute start = MinuteOf(day);
  return start >= MinuteOf(DateOf(now)) && start <= MinuteOf(LastDayOnSale(now, sale_opens));
}

int SeatsLeft(const Train& train, SeatColumn column, std::size_t from, std::size_t to, ClockMinute departure,
              ClockMinute now) {
  const ClockMinute ahead = departure - now;
  if (ahead <= 0) return 0;
  const int capacity = kCapacity[column];
  // The run is the day it leaves its origin: the same seats whichever section is asked.
  const ClockMinute run_day = (departure - train.stops[from].departure - train.start) / 1440;
  const std::uint64_t run_seed = HashText(train.code, static_cast<std::uint64_t>(run_day) * 0x9E3779B97F4A7C15ULL + column);

  // Demand: a busy run sells out before it leaves, a quiet one keeps seats; sections between
  // big cities and long sections sell faster.
  DemoRandom demand(run_seed);
  const auto places = StationPlaces();
  const int ranks = places[train.stops[from].station].rank + places[train.stops[to].station].rank;
  const double length = static_cast<double>(to - from) / static_cast<double>(train.stops.size() - 1);
  const double pull = 0.45 + 0.8 * demand.Below(1000) / 1000.0 + 0.05 * (ranks - 2) + 0.15 * length;
  constexpr double kSaleMinutes = kSaleDays * 1440.0;
  const double elapsed = std::max(0.0, (kSaleMinutes - static_cast<double>(ahead)) / kSaleMinutes);
  const double sold = std::min(1.0, pull * std::pow(elapsed, 1.6));
  int left = capacity - static_cast<int>(std::floor(capacity * sold));

  DemoRandom returns(run_seed ^ 0x5DEECE66DULL);
  for (int i = 0; i < kReturnsPerRun; ++i) {
    const ClockMinute comes = departure - 20 - returns.Below(kReturnWindow);
    const int stays = 20 + returns.Below(160);
    const int count = 1 + returns.Below(capacity >= 100 ? 8 : 3);
    if (now >= comes && now < comes + stays) left += count;
  }
  return std::min(left, capacity);
}

std::string SeatCell(int left) {
  if (left <= 0) return "无";
  if (left >= 100) return "有";
  return std::to_string(left);
}

}  // namespace morvane::demo
