// The demo railway's shape in figures: how many trains the busy pairs have, when they run and how
// fast each kind goes.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "demo_service/railway_model.h"
#include "queries/station_list.h"

namespace morvane::demo {
namespace {

std::vector<Passage> Between(const char* from, const char* to) {
  const Railway& railway = DemoRailway();
  return railway.TrainsBetween(*railway.StationIndex(from), *railway.StationIndex(to));
}

bool IsDayKind(TrainKind kind) { return kind == TrainKind::kG || kind == TrainKind::kD || kind == TrainKind::kC; }

struct BusyPair {
  const char* a;
  const char* b;
  int least_trains;  // each way
  int last_day_train_after;  // minutes after midnight: the long runs must arrive by the night
};

class BusyPairTest : public ::testing::TestWithParam<BusyPair> {};

// Each way, dozens of trains, the day trains spread from the early morning to the late evening.
TEST_P(BusyPairTest, ManyTrainsOverTheWholeDay) {
  const BusyPair& pair = GetParam();
  for (const auto& [from, to] : {std::pair{pair.a, pair.b}, std::pair{pair.b, pair.a}}) {
    SCOPED_TRACE(std::string(from) + "-" + to);
    const auto passages = Between(from, to);
    EXPECT_GE(static_cast<int>(passages.size()), pair.least_trains);
    int first_day = 24 * 60;
    int last_day = 0;
    for (const Passage& passage : passages) {
      if (!IsDayKind(passage.train->kind)) continue;
      const int clock = DepartureClock(*passage.train, passage.train->stops[passage.from]);
      first_day = std::min(first_day, clock);
      last_day = std::max(last_day, clock);
    }
    EXPECT_GE(first_day, 6 * 60);
    EXPECT_LE(first_day, 7 * 60 + 30);
    EXPECT_GE(last_day, pair.last_day_train_after);
    EXPECT_LE(last_day, 23 * 60);
  }
}

INSTANTIATE_TEST_SUITE_P(Corridors, BusyPairTest,
                         ::testing::Values(BusyPair{"北京", "上海", 40, 17 * 60}, BusyPair{"北京", "天津", 15, 21 * 60},
                                           BusyPair{"广州", "深圳", 15, 21 * 60}, BusyPair{"上海", "南京", 15, 20 * 60},
                                           BusyPair{"上海", "杭州", 15, 20 * 60}, BusyPair{"成都", "重庆", 15, 20 * 60},
                                           BusyPair{"武汉", "长沙", 15, 20 * 60}, BusyPair{"哈尔滨", "长春", 15, 20 * 60},
                                           BusyPair{"沈阳", "大连", 15, 20 * 60}, BusyPair{"北京", "广州", 15, 14 * 60},
                                           BusyPair{"郑州", "西安", 15, 20 * 60}));

TEST(DemoNetworkShape, FastTrainsBetweenBeijingAndShanghaiTakeFourAndAHalfToSixHours) {
  int fast = 0;
  for (const Passage& passage : Between("北京", "上海")) {
    if (passage.train->kind != TrainKind::kG) continue;
    ++fast;
    const int minutes = passage.train->stops[passage.to].arrival - passage.train->stops[passage.from].departure;
    EXPECT_GE(minutes, 4 * 60 + 30) << passage.train->code;
    EXPECT_LE(minutes, 6 * 60) << passage.train->code;
    EXPECT_GE(passage.train->stops[passage.to].km - passage.train->stops[passage.from].km, 1200);
    EXPECT_LE(passage.train->stops[passage.to].km - passage.train->stops[passage.from].km, 1400);
  }
  EXPECT_GE(fast, 30);
}

struct KindPace {
  TrainKind kind;
  int slowest_kmh;  // from origin to terminus, stops included
  int fastest_kmh;
};

// Every train of a kind, over its whole run, within the kind's range of speeds.
TEST(DemoNetworkShape, EachKindRunsAtItsPace) {
  const std::vector<KindPace> paces{{TrainKind::kG, 180, 300}, {TrainKind::kD, 130, 200},
                                    {TrainKind::kC, 90, 180},  {TrainKind::kZ, 95, 128},
                                    {TrainKind::kT, 80, 108},  {TrainKind::kK, 60, 88},
                                    {TrainKind::kPlain, 35, 62}};
  std::map<TrainKind, std::pair<long, long>> totals;  // km, minutes
  for (const Train& train : DemoRailway().Trains()) {
    const KindPace& pace = *std::find_if(paces.begin(), paces.end(), [&](const KindPace& p) { return p.kind == train.kind; });
    const int km = train.stops.back().km;
    const int minutes = train.stops.back().arrival;
    EXPECT_LE(km * 60, pace.fastest_kmh * minutes) << train.code;
    EXPECT_GE(km * 60, pace.slowest_kmh * minutes) << train.code;
    totals[train.kind].first += km;
    totals[train.kind].second += minutes;
  }
  // On the whole the kinds keep their order, each well apart from the next.
  const auto kmh = [&](TrainKind kind) { return totals[kind].first * 60 / totals[kind].second; };
  EXPECT_GE(kmh(TrainKind::kG), 240);
  EXPECT_GE(kmh(TrainKind::kD), 150);
  EXPECT_GT(kmh(TrainKind::kZ), kmh(TrainKind::kT));
  EXPECT_GT(kmh(TrainKind::kT), kmh(TrainKind::kK));
  EXPECT_GT(kmh(TrainKind::kK), kmh(TrainKind::kPlain));
}

// Several thousand trains a day; every station has some, high-speed ones by day, sleepers over
// the night, and the longest routes take two or three days.
TEST(DemoNetworkShape, ThousandsOfTrainsDayTrainsByDaySleepersByNight) {
  const Railway& railway = DemoRailway();
  EXPECT_GE(railway.Trains().size(), 3000u);
  std::vector<int> calls(StationNames().size(), 0);
  int overnight_sleepers = 0;
  int latest_arrival_day = 0;
  for (const Train& train : railway.Trains()) {
    SCOPED_TRACE(train.code);
    for (const Stop& stop : train.stops) ++calls[stop.station];
    const int minutes = train.stops.back().arrival;
    const int arrival = train.start + minutes;
    latest_arrival_day = std::max(latest_arrival_day, arrival / 1440);
    if (IsDayKind(train.kind)) {
      EXPECT_GE(train.start, 6 * 60);
      EXPECT_LE(train.start, 23 * 60);
      EXPECT_LE(arrival, 24 * 60 + 30);
    }
    const bool sleeper = train.kind == TrainKind::kZ || train.kind == TrainKind::kT || train.kind == TrainKind::kK;
    if (sleeper && minutes >= 7 * 60 && minutes <= 18 * 60) {
      // Leaves in the evening, arrives the next morning.
      EXPECT_GE(train.start, 16 * 60);
      EXPECT_GE(arrival, 24 * 60 + 6 * 60);
      EXPECT_LE(arrival, 24 * 60 + 10 * 60);
      ++overnight_sleepers;
    }
  }
  EXPECT_GE(overnight_sleepers, 100);
  EXPECT_GE(latest_arrival_day, 2);
  EXPECT_LE(latest_arrival_day, 3);
  for (std::size_t i = 0; i < calls.size(); ++i) EXPECT_GE(calls[i], 2) << StationNames()[i];
}

}  // namespace
}  // namespace morvane::demo
