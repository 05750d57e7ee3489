// Seats sold by stretch: the places of a run are taken leg by leg, and a share is held for long
// journeys, so that a short stretch can be sold out under a longer one that has seats.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "demo_service/railway_model.h"
#include "demo_service/seat_sales.h"
#include "demo_service/service_clock.h"

namespace morvane::demo {
namespace {

const ClockMinute kDay = MinuteOf(CivilDate{2031, 5, 5});

// Seats left on the 2031-05-05 run of train from stop from to stop to, at now.
int Left(const Train& train, SeatColumn column, std::size_t from, std::size_t to, ClockMinute now) {
  return SeatsLeft(train, column, from, to, kDay + train.start + train.stops[from].departure, now);
}

std::vector<const Train*> BusyTrains() {
  const Railway& railway = DemoRailway();
  std::vector<const Train*> trains;
  for (const Passage& passage : railway.TrainsBetween(*railway.StationIndex("北京"), *railway.StationIndex("上海"))) {
    if (passage.train->stops.size() >= 5) trains.push_back(passage.train);
  }
  return trains;
}

bool Long(const Train& train, std::size_t from, std::size_t to) {
  return 2 * (train.stops[to].km - train.stops[from].km) >= train.stops.back().km;
}

// Near the day, somewhere a short stretch is sold out under a longer one with seats (the places
// held for long journeys), and a long stretch is sold out over a shorter one with seats.
TEST(DemoSeatSales, ShortAndLongStretchesSellOutApart) {
  const ClockMinute now = kDay - 6 * 60;
  bool short_out_long_not = false;
  bool long_out_short_not = false;
  for (const Train* train : BusyTrains()) {
    const std::size_t stops = train->stops.size();
    for (const SeatColumn column : {kSecondClass, kFirstClass, kHardSleeper, kHardSeat}) {
      if (!train->seats[column]) continue;
      for (std::size_t a = 0; a + 1 < stops; ++a) {
        const int whole = Left(*train, column, a, stops - 1, now);
        for (std::size_t b = a + 1; b < stops - 1; ++b) {
          const int part = Left(*train, column, a, b, now);
          short_out_long_not = short_out_long_not || (part == 0 && whole > 0);
          long_out_short_not = long_out_short_not || (whole == 0 && part > 0);
        }
      }
    }
  }
  EXPECT_TRUE(short_out_long_not);
  EXPECT_TRUE(long_out_short_not);
}

// Within one pool a stretch has no more seats than any stretch inside it: each leg's places are
// the stretch's bound.
TEST(DemoSeatSales, AStretchHasNoMoreSeatsThanTheStretchesWithinIt) {
  for (const ClockMinute now : {kDay - 10 * 1440, kDay - 2 * 1440, kDay - 60}) {
    for (const Train* train : BusyTrains()) {
      const std::size_t stops = train->stops.size();
      for (std::size_t a = 0; a + 1 < stops; ++a) {
        for (std::size_t b = a + 1; b < stops; ++b) {
          for (std::size_t c = a; c < b; ++c) {
            for (std::size_t d = c + 1; d <= b; ++d) {
              if (Long(*train, a, b) != Long(*train, c, d)) continue;
              EXPECT_GE(Left(*train, kSecondClass, c, d, now), Left(*train, kSecondClass, a, b, now))
                  << train->code << " " << a << "-" << b << " over " << c << "-" << d;
            }
          }
        }
      }
      break;  // one train is enough for the bound; the stretches are many
    }
  }
}

// The same minute gives the same seats; the minutes after it move them, down as the day nears,
// and now and then up as tickets come back.
TEST(DemoSeatSales, SalesAndReturnsMoveWithTheClock) {
  int rose = 0;
  int fell = 0;
  for (const Train* train : BusyTrains()) {
    const std::size_t last = train->stops.size() - 1;
    int previous = Left(*train, kSecondClass, 0, last, kDay - 4 * 1440);
    for (ClockMinute now = kDay - 4 * 1440 + 30; now < kDay + train->start; now += 30) {
      const int left = Left(*train, kSecondClass, 0, last, now);
      EXPECT_EQ(left, Left(*train, kSecondClass, 0, last, now));
      rose += left > previous ? 1 : 0;
      fell += left < previous ? 1 : 0;
      previous = left;
    }
  }
  EXPECT_GT(fell, 2 * rose);
  EXPECT_GT(rose, 0);
}

// The kept replays give what a replay from the start gives: at the same minute again, a minute
// later, days later, back at an earlier minute (another service's clock), past the departure, and
// with so few kept that runs are dropped and replayed again between the queries.
TEST(DemoSeatSales, KeptReplaysAgreeWithAReplayFromTheStart) {
  const Railway& railway = DemoRailway();
  std::vector<const Train*> trains = BusyTrains();
  trains.resize(3);
  for (const char* code : {"K1", "T1", "Z1", "D1"}) {
    if (const Train* train = railway.FindTrain(code)) trains.push_back(train);
  }
  ASSERT_GE(trains.size(), 5u);
  const std::vector<ClockMinute> minutes{kDay - 12 * 1440, kDay - 12 * 1440, kDay - 12 * 1440 + 1, kDay - 3 * 1440,
                                         kDay - 3 * 1440 + 7, kDay - 5 * 1440, kDay - 200, kDay - 199, kDay + 1440};
  for (const std::size_t kept : {SeatSales::kDefaultMaxRuns, std::size_t{1}}) {
    SeatSales sales(railway, kept);
    for (const ClockMinute now : minutes) {
      for (const Train* train : trains) {
        const std::size_t last = train->stops.size() - 1;
        for (std::size_t seat = 0; seat < kSeatColumnCount; ++seat) {
          if (!train->seats[seat]) continue;
          const auto column = static_cast<SeatColumn>(seat);
          for (const auto& [from, to] : std::vector<std::pair<std::size_t, std::size_t>>{{0, last}, {0, 1}, {1, last}}) {
            const ClockMinute departure = kDay + train->start + train->stops[from].departure;
            EXPECT_EQ(sales.SeatsLeft(*train, column, from, to, departure, now),
                      SeatsLeft(*train, column, from, to, departure, now))
                << train->code << " class " << seat << " " << from << "-" << to << " at " << now - kDay << " kept " << kept;
          }
        }
      }
    }
    EXPECT_LE(sales.KeptRuns(), std::max<std::size_t>(kept, 16));
  }
}

// A train that is not one of the railway's own (a copy) is replayed, not looked up by its place.
TEST(DemoSeatSales, ATrainOfAnotherRailwayIsReplayed) {
  SeatSales sales(DemoRailway());
  Train other = *BusyTrains().front();
  other.code = "G99999";
  const std::size_t last = other.stops.size() - 1;
  const ClockMinute departure = kDay + other.start;
  const ClockMinute now = kDay - 2 * 1440;
  EXPECT_EQ(sales.SeatsLeft(other, kSecondClass, 0, last, departure, now),
            SeatsLeft(other, kSecondClass, 0, last, departure, now));
  EXPECT_EQ(sales.KeptRuns(), 0u);
}

// The service's workers ask at once, about the same runs at minutes that go forward and back.
TEST(DemoSeatSales, KeptReplaysAgreeWhenAskedFromSeveralThreads) {
  const std::vector<const Train*> trains = BusyTrains();
  SeatSales sales(DemoRailway(), 64);
  std::vector<std::thread> threads;
  std::vector<int> wrong(8, 0);
  for (std::size_t t = 0; t < wrong.size(); ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 6; ++round) {
        const ClockMinute now = kDay - (round % 3 + 1) * 1440 + static_cast<ClockMinute>(t);
        for (const Train* train : trains) {
          const std::size_t last = train->stops.size() - 1;
          const ClockMinute departure = kDay + train->start;
          if (sales.SeatsLeft(*train, kSecondClass, 0, last, departure, now) !=
              SeatsLeft(*train, kSecondClass, 0, last, departure, now)) {
            ++wrong[t];
          }
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (std::size_t t = 0; t < wrong.size(); ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
}

}  // namespace
}  // namespace morvane::demo
