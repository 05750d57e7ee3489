#include "demo_service/seat_sales.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <queue>
#include <vector>

#include "demo_service/demo_random.h"
#include "demo_service/station_places.h"

namespace morvane::demo {

namespace {

// Places of each class on one run.
constexpr std::array<int, kSeatColumnCount> kCapacity{1000, 150, 500, 120, 20, 80, 900, 16, 150};

// A quarter of the places are held for journeys over at least half the route, as the real
// service holds them for long-distance travellers.
constexpr int kHeldShare = 4;
constexpr int kReturnChance = 9;  // percent of bookings given back
// Returned tickets come in during the last days before the departure.
constexpr int kReturnWindow = 4 * 1440;

// One booking of a run and class: the stops it covers and the places it took in each pool.
struct Booking {
  int from = 0;
  int to = 0;
  int open = 0;
  int held = 0;
};

// Places taken per stretch between neighbouring stops, in the open pool and the held one. Seats
// are given so that a stretch's places stay free while each of its legs has them (journeys on a
// line can always be seated that way).
class Load {
 public:
  Load(std::size_t legs, int capacity) : open_(legs, 0), held_(legs, 0) {
    held_capacity_ = capacity / kHeldShare;
    open_capacity_ = capacity - held_capacity_;
  }

  int FreeOpen(int from, int to) const { return open_capacity_ - Most(open_, from, to); }
  int FreeHeld(int from, int to) const { return held_capacity_ - Most(held_, from, to); }

  void Take(const Booking& booking, int sign) {
    for (int leg = booking.from; leg < booking.to; ++leg) {
      open_[static_cast<std::size_t>(leg)] += sign * booking.open;
      held_[static_cast<std::size_t>(leg)] += sign * booking.held;
    }
  }

 private:
  static int Most(const std::vector<int>& taken, int from, int to) {
    return *std::max_element(taken.begin() + from, taken.begin() + to);
  }
  std::vector<int> open_;
  std::vector<int> held_;
  int open_capacity_ = 0;
  int held_capacity_ = 0;
};

bool IsLongJourney(const Train& train, int from, int to) {
  return 2 * (train.stops[static_cast<std::size_t>(to)].km - train.stops[static_cast<std::size_t>(from)].km) >=
         train.stops.back().km;
}

// A stop where a journey begins or ends, the big cities more often.
int PickStop(const Train& train, DemoRandom& random) {
  const auto places = StationPlaces();
  int total = 0;
  for (const Stop& stop : train.stops) total += places[stop.station].rank == 3 ? 9 : places[stop.station].rank == 2 ? 3 : 1;
  int roll = random.Below(total);
  for (std::size_t i = 0; i < train.stops.size(); ++i) {
    const int rank = places[train.stops[i].station].rank;
    roll -= rank == 3 ? 9 : rank == 2 ? 3 : 1;
    if (roll < 0) return static_cast<int>(i);
  }
  return static_cast<int>(train.stops.size()) - 1;
}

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
  // The run is the day it leaves its origin: the same bookings whichever section is asked.
  const ClockMinute leaves = departure - train.stops[from].departure;
  const ClockMinute run_day = (leaves - train.start) / 1440;
  const std::uint64_t run_seed = HashText(train.code, static_cast<std::uint64_t>(run_day) * 0x9E3779B97F4A7C15ULL + column);

  // The run's requests, in the order they come: a busy run gets more than it has places, a quiet
  // one fewer; they come faster as the day nears.
  DemoRandom random(run_seed);
  const double pull = 0.5 + 0.9 * random.Below(1000) / 1000.0;
  // Each journey covers a part of the route: more stops, more of them for the same load.
  const double journeys_per_place = 1.0 + 0.35 * static_cast<double>(train.stops.size() - 2);
  const int requests = static_cast<int>(capacity * pull * journeys_per_place / 1.6) + 1;
  constexpr double kSaleMinutes = kSaleDays * 1440.0;

  Load load(train.stops.size() - 1, capacity);
  using Return = std::pair<ClockMinute, Booking>;
  const auto later = [](const Return& a, const Return& b) { return a.first > b.first; };
  std::priority_queue<Return, std::vector<Return>, decltype(later)> returns(later);
  const auto give_back_until = [&](ClockMinute until) {
    while (!returns.empty() && returns.top().first <= until) {
      load.Take(returns.top().second, -1);
      returns.pop();
    }
  };
  for (int i = 0; i < requests; ++i) {
    const double share = (i + random.Below(1000) / 1000.0) / requests;
    const ClockMinute comes = leaves - static_cast<ClockMinute>(kSaleMinutes * (1.0 - std::pow(share, 1.0 / 1.6)));
    int a = PickStop(train, random);
    int b = PickStop(train, random);
    const int wanted = 1 + (random.Percent(30) ? 1 + random.Below(3) : 0);
    const bool returned = random.Percent(kReturnChance);
    const ClockMinute back = std::max(comes + 1, leaves - 20 - random.Below(kReturnWindow));
    if (comes > now) break;
    if (a == b) continue;
    if (a > b) std::swap(a, b);
    give_back_until(comes);
    Booking booking{a, b, 0, 0};
    booking.open = std::min(wanted, std::max(0, load.FreeOpen(a, b)));
    if (IsLongJourney(train, a, b)) {
      booking.held = std::min(wanted - booking.open, std::max(0, load.FreeHeld(a, b)));
    }
    if (booking.open + booking.held < wanted) continue;  // a party travels together or not at all
    load.Take(booking, 1);
    if (returned && back > comes) returns.emplace(back, booking);
  }
  give_back_until(now);

  const int a = static_cast<int>(from);
  const int b = static_cast<int>(to);
  int left = std::max(0, load.FreeOpen(a, b));
  if (IsLongJourney(train, a, b)) left += std::max(0, load.FreeHeld(a, b));
  return std::min(left, capacity);
}

std::string SeatCell(int left) {
  if (left <= 0) return "无";
  if (left >= 100) return "有";
  return std::to_string(left);
}

}  // namespace morvane::demo
