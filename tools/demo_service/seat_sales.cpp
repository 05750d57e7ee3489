#include "demo_service/seat_sales.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <list>
#include <mutex>
#include <optional>
#include <queue>
#include <unordered_map>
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

// How often a journey begins or ends at a stop, the big cities more often: the running sums over
// the stops, so that a pick is a search rather than a walk over the station table.
std::vector<int> StopWeightSums(const Train& train) {
  const auto places = StationPlaces();
  std::vector<int> sums;
  sums.reserve(train.stops.size());
  int total = 0;
  for (const Stop& stop : train.stops) {
    const int rank = places[stop.station].rank;
    total += rank == 3 ? 9 : rank == 2 ? 3 : 1;
    sums.push_back(total);
  }
  return sums;
}

int PickStop(const std::vector<int>& weight_sums, DemoRandom& random) {
  const int roll = random.Below(weight_sums.back());
  return static_cast<int>(std::upper_bound(weight_sums.begin(), weight_sums.end(), roll) - weight_sums.begin());
}

// The sale of one run and class, replayed request by request up to a minute and able to go on
// from there to a later minute: the same bookings and returns as a replay from the start, since
// every request and return after the minute reached is still to come.
class RunSales {
 public:
  // The run that leaves its origin at leaves.
  RunSales(const Train& train, SeatColumn column, ClockMinute leaves)
      : train_(&train),
        leaves_(leaves),
        capacity_(kCapacity[column]),
        random_(RunSeed(train, column, leaves)),
        weight_sums_(StopWeightSums(train)),
        load_(train.stops.size() - 1, capacity_) {
    // A busy run gets more requests than it has places, a quiet one fewer. Each journey covers a
    // part of the route: more stops, more of them for the same load.
    const double pull = 0.5 + 0.9 * random_.Below(1000) / 1000.0;
    const double journeys_per_place = 1.0 + 0.35 * static_cast<double>(train.stops.size() - 2);
    requests_ = static_cast<int>(capacity_ * pull * journeys_per_place / 1.6) + 1;
  }

  // The minute last replayed to; a later one may follow, an earlier one needs a new replay.
  ClockMinute Reached() const { return reached_; }

  void ReplayTo(ClockMinute now) {
    reached_ = now;
    for (;;) {
      if (!pending_) {
        if (next_ >= requests_) break;
        pending_ = Draw(next_++);
      }
      if (pending_->comes > now) break;
      const Request request = *pending_;
      pending_.reset();
      Book(request);
    }
    GiveBackUntil(now);
  }

  // Seats left from stop from to stop to at the minute reached.
  int Left(int from, int to) const {
    int left = std::max(0, load_.FreeOpen(from, to));
    if (IsLongJourney(*train_, from, to)) left += std::max(0, load_.FreeHeld(from, to));
    return std::min(left, capacity_);
  }

 private:
  // A request as drawn: when it comes, the stops it asks between, the party and its return.
  struct Request {
    ClockMinute comes = 0;
    int a = 0;
    int b = 0;
    int wanted = 0;
    bool returned = false;
    ClockMinute back = 0;
  };

  static std::uint64_t RunSeed(const Train& train, SeatColumn column, ClockMinute leaves) {
    // The run is the day it leaves its origin: the same bookings whichever section is asked.
    const ClockMinute run_day = (leaves - train.start) / 1440;
    return HashText(train.code, static_cast<std::uint64_t>(run_day) * 0x9E3779B97F4A7C15ULL + column);
  }

  // The requests come faster as the day nears.
  Request Draw(int i) {
    constexpr double kSaleMinutes = kSaleDays * 1440.0;
    Request request;
    const double share = (i + random_.Below(1000) / 1000.0) / requests_;
    request.comes = leaves_ - static_cast<ClockMinute>(kSaleMinutes * (1.0 - std::pow(share, 1.0 / 1.6)));
    request.a = PickStop(weight_sums_, random_);
    request.b = PickStop(weight_sums_, random_);
    request.wanted = 1 + (random_.Percent(30) ? 1 + random_.Below(3) : 0);
    request.returned = random_.Percent(kReturnChance);
    request.back = std::max(request.comes + 1, leaves_ - 20 - random_.Below(kReturnWindow));
    return request;
  }

  void Book(Request request) {
    if (request.a == request.b) return;
    if (request.a > request.b) std::swap(request.a, request.b);
    GiveBackUntil(request.comes);
    Booking booking{request.a, request.b, 0, 0};
    booking.open = std::min(request.wanted, std::max(0, load_.FreeOpen(request.a, request.b)));
    if (IsLongJourney(*train_, request.a, request.b)) {
      booking.held = std::min(request.wanted - booking.open, std::max(0, load_.FreeHeld(request.a, request.b)));
    }
    if (booking.open + booking.held < request.wanted) return;  // a party travels together or not at all
    load_.Take(booking, 1);
    if (request.returned && request.back > request.comes) {
      returns_.push(Return{static_cast<std::int32_t>(request.back - leaves_), static_cast<std::uint16_t>(booking.from),
                           static_cast<std::uint16_t>(booking.to), static_cast<std::uint8_t>(booking.open),
                           static_cast<std::uint8_t>(booking.held)});
    }
  }

  void GiveBackUntil(ClockMinute until) {
    while (!returns_.empty() && leaves_ + returns_.top().back <= until) {
      const Return& back = returns_.top();
      load_.Take(Booking{back.from, back.to, back.open, back.held}, -1);
      returns_.pop();
    }
  }

  // A booking to come back, small since a kept run holds hundreds: its minute from the run's
  // departure (within the sale's 15 days before it), its stops (a route has fewer than 65,536)
  // and its party (at most four).
  struct Return {
    std::int32_t back;
    std::uint16_t from;
    std::uint16_t to;
    std::uint8_t open;
    std::uint8_t held;
  };
  struct Later {
    bool operator()(const Return& a, const Return& b) const { return a.back > b.back; }
  };

  const Train* train_;
  ClockMinute leaves_;
  int capacity_;
  DemoRandom random_;
  std::vector<int> weight_sums_;
  Load load_;
  int requests_ = 0;
  int next_ = 0;                     // the next request to draw
  std::optional<Request> pending_;  // drawn, but later than the minute reached
  std::priority_queue<Return, std::vector<Return>, Later> returns_;
  ClockMinute reached_ = std::numeric_limits<ClockMinute>::min();
};

// The minute the run leaves its origin, from the departure at stop from.
ClockMinute RunLeaves(const Train& train, std::size_t from, ClockMinute departure) {
  return departure - train.stops[from].departure;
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
  if (departure <= now) return 0;
  RunSales sales(train, column, RunLeaves(train, from, departure));
  sales.ReplayTo(now);
  return sales.Left(static_cast<int>(from), static_cast<int>(to));
}

namespace {

// The shards of the kept replays: a page's trains mostly fall in different shards, so that the
// service's workers seldom wait for each other.
constexpr std::size_t kShards = 16;

struct RunKey {
  std::uint32_t train = 0;  // index into the railway's trains
  std::uint32_t column = 0;
  ClockMinute leaves = 0;
  bool operator==(const RunKey&) const = default;
};

struct RunKeyHash {
  std::size_t operator()(const RunKey& key) const {
    std::uint64_t hash = static_cast<std::uint64_t>(key.leaves) * 0x9E3779B97F4A7C15ULL;
    hash ^= (static_cast<std::uint64_t>(key.train) << 4 | key.column) + 0xBF58476D1CE4E5B9ULL + (hash << 6) + (hash >> 2);
    return static_cast<std::size_t>(hash ^ (hash >> 31));
  }
};

}  // namespace

struct SeatSales::Shard {
  struct Kept {
    RunKey key;
    RunSales sales;
  };
  std::mutex mutex;
  std::list<Kept> by_use;  // the last used first
  std::unordered_map<RunKey, std::list<Kept>::iterator, RunKeyHash> index;
  std::size_t most = 1;
};

SeatSales::SeatSales(const Railway& railway, std::size_t max_runs)
    : railway_(railway), shards_(std::make_unique<Shard[]>(kShards)) {
  for (std::size_t i = 0; i < kShards; ++i) shards_[i].most = std::max<std::size_t>(1, max_runs / kShards);
}

SeatSales::~SeatSales() = default;

int SeatSales::SeatsLeft(const Train& train, SeatColumn column, std::size_t from, std::size_t to,
                         ClockMinute departure, ClockMinute now) {
  if (departure <= now) return 0;
  const auto& trains = railway_.Trains();
  const std::less<const Train*> before;
  if (trains.empty() || before(&train, trains.data()) || !before(&train, trains.data() + trains.size())) {
    return demo::SeatsLeft(train, column, from, to, departure, now);
  }
  const RunKey key{static_cast<std::uint32_t>(&train - trains.data()), static_cast<std::uint32_t>(column),
                   RunLeaves(train, from, departure)};
  Shard& shard = shards_[RunKeyHash{}(key) % kShards];
  const std::lock_guard lock(shard.mutex);
  auto found = shard.index.find(key);
  if (found != shard.index.end() && found->second->sales.Reached() > now) {
    // An earlier minute than the replay reached (another service's clock): from the start again.
    shard.by_use.erase(found->second);
    shard.index.erase(found);
    found = shard.index.end();
  }
  if (found == shard.index.end()) {
    shard.by_use.push_front(Shard::Kept{key, RunSales(train, column, key.leaves)});
    found = shard.index.emplace(key, shard.by_use.begin()).first;
    while (shard.by_use.size() > shard.most) {
      shard.index.erase(shard.by_use.back().key);
      shard.by_use.pop_back();
    }
  } else {
    shard.by_use.splice(shard.by_use.begin(), shard.by_use, found->second);
  }
  RunSales& sales = found->second->sales;
  if (sales.Reached() != now) sales.ReplayTo(now);
  return sales.Left(static_cast<int>(from), static_cast<int>(to));
}

std::size_t SeatSales::KeptRuns() const {
  std::size_t kept = 0;
  for (std::size_t i = 0; i < kShards; ++i) {
    const std::lock_guard lock(shards_[i].mutex);
    kept += shards_[i].by_use.size();
  }
  return kept;
}

SeatSales& DemoSeatSales() {
  static SeatSales sales(DemoRailway());
  return sales;
}

std::string SeatCell(int left) {
  if (left <= 0) return "无";
  if (left >= 100) return "有";
  return std::to_string(left);
}

}  // namespace morvane::demo
