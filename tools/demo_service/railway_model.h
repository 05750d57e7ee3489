#pragma once

// The one railway every answer of the demo service is a view of: a network over the station list,
// and trains that each run one route every day. Fixed: built once from a fixed seed.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace morvane::demo {

// Seat columns in the order of the ticket grid: 硬座, 软座, 硬卧, 软卧, 特等座, 一等座, 二等座, 高级软卧, 无座.
inline constexpr std::size_t kSeatColumnCount = 9;
enum SeatColumn : std::size_t {
  kHardSeat,
  kSoftSeat,
  kHardSleeper,
  kSoftSleeper,
  kSpecialSeat,
  kFirstClass,
  kSecondClass,
  kDeluxeSleeper,
  kNoSeat
};
using SeatClasses = std::array<bool, kSeatColumnCount>;

// High-speed G, D and C, then the conventional Z, T, K and plain-numbered trains.
enum class TrainKind { kG, kD, kC, kZ, kT, kK, kPlain };

struct Stop {
  std::uint16_t station = 0;  // index into StationNames()
  // Minutes after the departure from the origin: the origin's arrival is its departure, the
  // terminus's departure its arrival.
  int arrival = 0;
  int departure = 0;
  int km = 0;  // from the origin
};

struct Train {
  std::string code;
  TrainKind kind = TrainKind::kPlain;
  int start = 0;  // departure from the origin, minutes after midnight
  SeatClasses seats{};
  std::vector<Stop> stops;  // origin first, terminus last

  // "T350(菏泽-上海)"
  std::string Caption() const;
};

// A train from one of its stops to a later one.
struct Passage {
  const Train* train = nullptr;
  std::size_t from = 0;  // index into its stops
  std::size_t to = 0;
};

class Railway final {
 public:
  Railway();
  Railway(const Railway&) = delete;  // its indexes point into its trains
  Railway& operator=(const Railway&) = delete;

  const std::vector<Train>& Trains() const { return trains_; }

  // Nothing for a code no train has (byte for byte).
  const Train* FindTrain(std::string_view code) const;

  // The index of a name of the station list (UTF-8).
  std::optional<std::uint16_t> StationIndex(std::string_view name_utf8) const;

  // Every train that stops at from and later at to, by its departure clock at from (then by code).
  std::vector<Passage> TrainsBetween(std::uint16_t from, std::uint16_t to) const;

  // Kilometres of the tracks between two neighbouring stations of the network; nothing when the
  // network has no track between them.
  std::optional<int> TrackKm(std::uint16_t a, std::uint16_t b) const;

 private:
  struct Call {
    std::uint32_t train;
    std::uint32_t stop;
  };
  std::vector<Train> trains_;
  std::unordered_map<std::string_view, std::uint32_t> by_code_;
  std::vector<std::vector<Call>> calls_;  // per station, by train index
  std::vector<std::vector<std::pair<std::uint16_t, int>>> tracks_;  // per station: neighbour, km
};

// The demo's railway, built on first use.
const Railway& DemoRailway();

// Minutes after midnight of a train's departure from (or, at the terminus, arrival at) a stop.
inline int DepartureClock(const Train& train, const Stop& stop) { return (train.start + stop.departure) % 1440; }
inline int ArrivalClock(const Train& train, const Stop& stop) { return (train.start + stop.arrival) % 1440; }

}  // namespace morvane::demo
