#include "demo_service/railway_model.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <queue>
#include <unordered_map>
#include <utility>

#include "demo_service/demo_random.h"
#include "demo_service/station_places.h"
#include "queries/station_list.h"

namespace morvane::demo {

namespace {

constexpr int kUnreachable = std::numeric_limits<int>::max();

double GroundKm(const StationPlace& a, const StationPlace& b) { return StraightKm(a, b); }

using Tracks = std::vector<std::vector<std::pair<std::uint16_t, int>>>;

void AddTrack(Tracks& tracks, std::size_t a, std::size_t b, int km) {
  for (const auto& [other, length] : tracks[a]) {
    if (other == b) return;
  }
  tracks[a].emplace_back(static_cast<std::uint16_t>(b), km);
  tracks[b].emplace_back(static_cast<std::uint16_t>(a), km);
}

// The long lines across empty land, which nearness alone would lay elsewhere (Lhasa to the
// southwest, the far west to Tibet).
constexpr std::array<std::pair<std::string_view, std::string_view>, 2> kLongLines{{
    {"乌鲁木齐", "金昌"},  // through the Hexi corridor
    {"拉萨", "西宁"},      // over the plateau
}};
constexpr double kLoneKm = 600;  // a station farther than this from any other has only long lines

// The high-speed trunk lines, station by station: straighter than the lines between neighbours,
// so that the shortest ways between big cities follow them as the fast trains do.
constexpr std::array<std::string_view, 20> kTrunkLines{
    "北京 廊坊 天津 沧州 济南 泰安 枣庄 宿州 蚌埠 滁州 南京 镇江 苏州 昆山 上海",
    "北京 保定 定州 石家庄 邢台 邯郸 安阳 鹤壁 新乡 郑州 漯河 信阳 孝感 武汉 咸宁 赤壁 岳阳 长沙 株洲 衡阳 耒阳 郴州 "
    "韶关 广州 东莞 深圳",
    "北京 天津 唐山 秦皇岛 兴城 锦州 沈阳 铁岭 开原 长春 哈尔滨",
    "沈阳 鞍山 营口 瓦房店 大连",
    "上海 嘉兴 海宁 杭州 绍兴 宁波 台州 温州 福州 莆田 泉州 厦门 汕头 深圳",
    "杭州 义乌 鹰潭 南昌 新余 萍乡 长沙 娄底 凯里 贵阳 曲靖 昆明",
    "郑州 洛阳 三门峡 华阴 西安 宝鸡 天水 兰州 西宁",
    "郑州 开封 宿州",
    "南京 合肥 六安 武汉 荆州 宜昌 利川 重庆 遂宁 成都",
    "成都 简阳 重庆",
    "西安 汉中 广元 绵阳 德阳 成都",
    "合肥 黄山 南平 福州",
    "广州 佛山 梧州 南宁",
    "贵阳 桂林 广州",
    "济南 淄博 潍坊 青岛",
    "石家庄 阳泉 太原",
    "北京 张家口 大同 呼和浩特 包头",
    "上海 苏州 南京",
    "广州 深圳",
    "重庆 贵阳",
};

// Each station is joined to its nearest neighbours (more of them where towns lie close), the far
// ones by the long lines, and the parts this leaves apart (the island of Hainan) to the nearest
// station of the rest. Tracks wind: they run a sixth longer than the straight line.
// Which pairs of stations a trunk line joins, by station index.
using TrunkLinks = std::vector<std::vector<bool>>;

Tracks LayTracks(TrunkLinks& trunk) {
  const auto places = StationPlaces();
  const std::size_t n = places.size();
  const auto km_of = [&](std::size_t a, std::size_t b) {
    return std::max(10, static_cast<int>(std::lround(GroundKm(places[a], places[b]) * 1.16)));
  };
  Tracks tracks(n);
  trunk.assign(n, std::vector<bool>(n, false));
  const auto index_of = [&](std::string_view name) {
    std::size_t i = 0;
    while (i < n && places[i].name != name) ++i;
    return i;
  };
  for (const auto& [a, b] : kLongLines) AddTrack(tracks, index_of(a), index_of(b), km_of(index_of(a), index_of(b)));
  for (const std::string_view line : kTrunkLines) {
    std::size_t previous = n;
    for (std::size_t begin = 0; begin < line.size();) {
      const std::size_t end = std::min(line.find(' ', begin), line.size());
      const std::size_t at = index_of(line.substr(begin, end - begin));
      begin = end + 1;
      if (at == n) continue;  // a name the list lacks leaves the line running past it
      if (previous != n) {
        const int km = std::max(10, static_cast<int>(std::lround(GroundKm(places[previous], places[at]) * 1.08)));
        AddTrack(tracks, previous, at, km);
        trunk[previous][at] = trunk[at][previous] = true;
      }
      previous = at;
    }
  }
  for (std::size_t a = 0; a < n; ++a) {
    std::vector<std::size_t> others(n);
    std::iota(others.begin(), others.end(), std::size_t{0});
    others.erase(others.begin() + static_cast<std::ptrdiff_t>(a));
    std::partial_sort(others.begin(), others.begin() + 4, others.end(), [&](std::size_t x, std::size_t y) {
      return GroundKm(places[a], places[x]) < GroundKm(places[a], places[y]);
    });
    const double nearest = GroundKm(places[a], places[others[0]]);
    if (nearest > kLoneKm) continue;
    for (std::size_t k = 0; k < 4; ++k) {
      const double km = GroundKm(places[a], places[others[k]]);
      if (k == 0 || km <= std::max(1.7 * nearest, 120.0)) AddTrack(tracks, a, others[k], km_of(a, others[k]));
    }
  }
  for (;;) {
    std::vector<bool> joined(n, false);
    std::vector<std::size_t> todo{0};
    joined[0] = true;
    while (!todo.empty()) {
      const std::size_t at = todo.back();
      todo.pop_back();
      for (const auto& [next, km] : tracks[at]) {
        if (!joined[next]) {
          joined[next] = true;
          todo.push_back(next);
        }
      }
    }
    double best = std::numeric_limits<double>::max();
    std::pair<std::size_t, std::size_t> link{0, 0};
    for (std::size_t a = 0; a < n; ++a) {
      if (!joined[a]) continue;
      for (std::size_t b = 0; b < n; ++b) {
        if (joined[b]) continue;
        const double km = GroundKm(places[a], places[b]);
        if (km < best) {
          best = km;
          link = {a, b};
        }
      }
    }
    if (best == std::numeric_limits<double>::max()) break;
    AddTrack(tracks, link.first, link.second, km_of(link.first, link.second));
  }
  return tracks;
}

// Shortest ways from one station over the tracks.
struct Ways {
  std::vector<int> km;
  std::vector<int> previous;  // -1 at the start and where unreachable

  std::vector<std::uint16_t> PathTo(std::size_t end) const {
    std::vector<std::uint16_t> path;
    for (int at = static_cast<int>(end); at >= 0; at = previous[static_cast<std::size_t>(at)]) {
      path.push_back(static_cast<std::uint16_t>(at));
    }
    std::reverse(path.begin(), path.end());
    return path;
  }
};

// The trains keep to the trunk lines where they can: a kilometre of other track counts as this
// many in choosing the way (the distances are the tracks' own).
constexpr int kOtherTrackCost = 2;

Ways ShortestWays(const Tracks& tracks, const TrunkLinks& trunk, std::size_t start) {
  Ways ways{std::vector<int>(tracks.size(), kUnreachable), std::vector<int>(tracks.size(), -1)};
  std::vector<int> cost(tracks.size(), kUnreachable);
  using Entry = std::pair<int, std::size_t>;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue;
  ways.km[start] = 0;
  cost[start] = 0;
  queue.emplace(0, start);
  while (!queue.empty()) {
    const auto [reached, at] = queue.top();
    queue.pop();
    if (reached != cost[at]) continue;
    for (const auto& [next, length] : tracks[at]) {
      const int step = trunk[at][next] ? length : length * kOtherTrackCost;
      if (reached + step < cost[next]) {
        cost[next] = reached + step;
        ways.km[next] = ways.km[at] + length;
        ways.previous[next] = static_cast<int>(at);
        queue.emplace(cost[next], next);
      }
    }
  }
  return ways;
}

struct KindRule {
  TrainKind kind;
  std::string_view prefix;
  int pairs;     // trains come in pairs, one each way
  int end_rank;  // the least rank of an origin or terminus
  int min_km;
  int max_km;
  int speed_kmh;  // while running
  int slowing;    // minutes lost braking for and leaving each stop
  int min_dwell;
  int max_dwell;
  int first_number;
  // Chance in percent of stopping at a station on the way, by its rank 1, 2, 3.
  std::array<int, 3> stop_chance;
  int hub_chance;  // in percent, of a pair between two big cities the kind fits
};

// Proportions and speeds of a mainland network: many G and K trains, fewer of the others.
constexpr std::array<KindRule, 7> kRules{{
    {TrainKind::kG, "G", 70, 2, 150, 3200, 295, 4, 2, 4, 1, {10, 45, 100}, 100},
    {TrainKind::kD, "D", 50, 2, 150, 2000, 195, 4, 2, 4, 1, {30, 65, 100}, 50},
    {TrainKind::kC, "C", 25, 1, 40, 320, 175, 3, 1, 2, 2001, {100, 100, 100}, 100},
    {TrainKind::kZ, "Z", 10, 3, 1000, 2700, 128, 3, 6, 12, 1, {0, 0, 45}, 35},
    {TrainKind::kT, "T", 30, 2, 400, 2900, 108, 3, 4, 10, 1, {15, 55, 100}, 30},
    {TrainKind::kK, "K", 90, 1, 400, 4800, 88, 2, 4, 12, 1, {50, 90, 100}, 50},
    {TrainKind::kPlain, "", 40, 1, 80, 900, 62, 2, 2, 6, 1001, {100, 100, 100}, 0},
}};

// Fast trains that skip most stations on the way.
constexpr std::array<int, 3> kExpressStops{0, 15, 55};

// The busy corridors: pairs of trains of one kind each day between two big cities, beyond the
// trains that pass through both, their departures spread over the day.
struct FrequentService {
  std::string_view from;
  std::string_view to;
  TrainKind kind;
  int pairs;
};
constexpr std::array<FrequentService, 38> kFrequentServices{{
    {"北京", "上海", TrainKind::kG, 44}, {"北京", "上海", TrainKind::kD, 2},
    {"北京", "上海", TrainKind::kZ, 2},  {"北京", "上海", TrainKind::kT, 2},
    {"北京", "天津", TrainKind::kC, 18}, {"广州", "深圳", TrainKind::kC, 18},
    {"上海", "南京", TrainKind::kG, 10}, {"上海", "南京", TrainKind::kD, 6},
    {"上海", "杭州", TrainKind::kG, 12}, {"上海", "杭州", TrainKind::kD, 4},
    {"成都", "重庆", TrainKind::kG, 12}, {"成都", "重庆", TrainKind::kD, 5},
    {"武汉", "长沙", TrainKind::kG, 14}, {"哈尔滨", "长春", TrainKind::kG, 10},
    {"哈尔滨", "长春", TrainKind::kD, 6}, {"沈阳", "大连", TrainKind::kG, 15},
    {"沈阳", "长春", TrainKind::kG, 10}, {"北京", "石家庄", TrainKind::kG, 10},
    {"石家庄", "郑州", TrainKind::kG, 8}, {"郑州", "武汉", TrainKind::kG, 10},
    {"长沙", "广州", TrainKind::kG, 12}, {"北京", "广州", TrainKind::kG, 16},
    {"北京", "武汉", TrainKind::kG, 10}, {"北京", "郑州", TrainKind::kG, 8},
    {"北京", "沈阳", TrainKind::kG, 8},  {"北京", "哈尔滨", TrainKind::kG, 6},
    {"北京", "西安", TrainKind::kG, 8},  {"郑州", "西安", TrainKind::kG, 10},
    {"西安", "成都", TrainKind::kG, 8},  {"南京", "合肥", TrainKind::kG, 10},
    {"合肥", "武汉", TrainKind::kG, 8},  {"杭州", "宁波", TrainKind::kG, 10},
    {"福州", "厦门", TrainKind::kG, 10}, {"厦门", "深圳", TrainKind::kG, 8},
    {"济南", "青岛", TrainKind::kG, 10}, {"北京", "济南", TrainKind::kG, 6},
    {"上海", "武汉", TrainKind::kG, 8},  {"广州", "南宁", TrainKind::kD, 8},
}};

// The big cities the trunk services join, the biggest first.
constexpr std::array<std::string_view, 28> kHubs{
    "北京", "上海", "广州", "深圳", "武汉", "西安", "成都", "重庆", "郑州", "南京",
    "杭州", "长沙", "沈阳", "哈尔滨", "天津", "济南", "昆明", "南昌", "福州", "合肥",
    "兰州", "乌鲁木齐", "南宁", "贵阳", "石家庄", "太原", "厦门", "青岛"};
constexpr std::size_t kBiggestHubs = 10;

int Weight(int rank) { return rank == 3 ? 12 : rank == 2 ? 3 : 1; }

std::size_t PickStation(DemoRandom& random, int least_rank) {
  const auto places = StationPlaces();
  int total = 0;
  for (const StationPlace& place : places) {
    if (place.rank >= least_rank) total += Weight(place.rank);
  }
  int roll = random.Below(total);
  for (std::size_t i = 0; i < places.size(); ++i) {
    if (places[i].rank < least_rank) continue;
    roll -= Weight(places[i].rank);
    if (roll < 0) return i;
  }
  return places.size() - 1;
}

SeatClasses SeatsOf(TrainKind kind, DemoRandom& random) {
  SeatClasses seats{};
  switch (kind) {
    case TrainKind::kG:
      seats[kSecondClass] = seats[kFirstClass] = true;
      seats[kSpecialSeat] = random.Percent(70);
      break;
    case TrainKind::kD:
      seats[kSecondClass] = seats[kFirstClass] = true;
      seats[kSoftSleeper] = random.Percent(15);  // the night sleeper sets
      break;
    case TrainKind::kC:
      seats[kSecondClass] = true;
      seats[kFirstClass] = random.Percent(50);
      break;
    case TrainKind::kZ:
      seats[kHardSleeper] = seats[kSoftSleeper] = true;
      seats[kDeluxeSleeper] = random.Percent(40);
      seats[kHardSeat] = random.Percent(40);
      break;
    case TrainKind::kT:
      seats[kHardSeat] = seats[kHardSleeper] = seats[kSoftSleeper] = true;
      seats[kSoftSeat] = random.Percent(20);
      break;
    case TrainKind::kK:
      seats[kHardSeat] = seats[kHardSleeper] = true;
      seats[kSoftSleeper] = random.Percent(80);
      break;
    case TrainKind::kPlain:
      seats[kHardSeat] = true;
      seats[kHardSleeper] = random.Percent(40);
      break;
  }
  // Standing tickets cost what a hard seat does, so only trains with hard seats sell them.
  seats[kNoSeat] = seats[kHardSeat];
  return seats;
}

// Stops at the given stations with their distances; times from the rule's pace and dwells.
std::vector<Stop> TimedStops(const KindRule& rule, const std::vector<std::pair<std::uint16_t, int>>& calls,
                             DemoRandom& random) {
  std::vector<Stop> stops;
  int clock = 0;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    Stop& stop = stops.emplace_back();
    stop.station = calls[i].first;
    stop.km = calls[i].second;
    if (i > 0) {
      const int km = stop.km - stops[i - 1].km;
      clock += std::max(3, (km * 60 + rule.speed_kmh / 2) / rule.speed_kmh + rule.slowing);
    }
    stop.arrival = clock;
    if (i > 0 && i + 1 < calls.size()) clock += rule.min_dwell + random.Below(rule.max_dwell - rule.min_dwell + 1);
    stop.departure = clock;
  }
  return stops;
}

// The latest departure of a day train of the given running minutes: it arrives by about 23:30.
int LatestDayStart(int minutes) { return std::clamp(23 * 60 + 30 - minutes, 7 * 60, 22 * 60 + 30); }

// Daytime for the fast trains; overnight for the sleepers (Z, T, K) whose run fits a night,
// leaving in the evening and arriving in the morning, the longer ones leaving in the evening too.
int StartClock(const KindRule& rule, int minutes, DemoRandom& random) {
  switch (rule.kind) {
    case TrainKind::kG:
    case TrainKind::kD:
    case TrainKind::kC:
      return 6 * 60 + random.Below(LatestDayStart(minutes) - 6 * 60 + 1);
    case TrainKind::kPlain:
      return 5 * 60 + random.Below(17 * 60);
    case TrainKind::kZ:
    case TrainKind::kT:
    case TrainKind::kK: {
      if (rule.kind != TrainKind::kZ && minutes < 6 * 60) return 6 * 60 + random.Below(LatestDayStart(minutes) - 6 * 60 + 1);
      // Away from 16:00 to midnight and in between 06:00 and 10:00 the next day, where both fit.
      const int earliest = std::max(16 * 60, 30 * 60 - minutes);
      const int latest = std::min(24 * 60 - 1, 34 * 60 - minutes);
      if (earliest <= latest) return earliest + random.Below(latest - earliest + 1);
      return 17 * 60 + random.Below(6 * 60);
    }
  }
  return 0;
}

}  // namespace

std::string Train::Caption() const {
  const auto& names = StationNames();
  std::string caption = code;
  caption.append("(").append(names[stops.front().station]).append("-");
  caption.append(names[stops.back().station]).append(")");
  return caption;
}

Railway::Railway() : calls_(StationNames().size()) {
  const auto places = StationPlaces();
  TrunkLinks trunk;
  const Tracks tracks = LayTracks(trunk);
  for (const auto& neighbours : tracks) tracks_.push_back(neighbours);
  std::vector<Ways> ways;
  ways.reserve(places.size());
  for (std::size_t i = 0; i < places.size(); ++i) ways.push_back(ShortestWays(tracks, trunk, i));
  const std::size_t capital = *StationIndex("北京");

  DemoRandom random(20110505);
  std::array<int, kRules.size()> numbers{};
  for (std::size_t k = 0; k < kRules.size(); ++k) numbers[k] = kRules[k].first_number;

  // A pair of trains of the rule's kind between two stations, one each way.
  // starts: the departures of the two trains from their origins, else by the rule's hours.
  const auto add_pair = [&](std::size_t rule_index, std::size_t origin, std::size_t terminus,
                            const std::array<int, 3>& stop_chance, std::optional<std::array<int, 2>> starts) {
    const KindRule& rule = kRules[rule_index];
    // Trains that leave the capital behind take the odd number of their pair.
    if (ways[capital].km[origin] > ways[capital].km[terminus]) std::swap(origin, terminus);
    const std::vector<std::uint16_t> path = ways[origin].PathTo(terminus);
    std::vector<std::pair<std::uint16_t, int>> calls;
    for (std::size_t i = 0; i < path.size(); ++i) {
      const int rank = places[path[i]].rank;
      const bool end = i == 0 || i + 1 == path.size();
      if (end || random.Percent(stop_chance[static_cast<std::size_t>(rank - 1)])) {
        calls.emplace_back(path[i], ways[origin].km[path[i]]);
      }
    }
    const SeatClasses seats = SeatsOf(rule.kind, random);
    int& number = numbers[rule_index];
    for (int direction = 0; direction < 2; ++direction) {
      Train& train = trains_.emplace_back();
      train.code = std::string(rule.prefix) + std::to_string(number + direction);
      train.kind = rule.kind;
      train.seats = seats;
      train.stops = TimedStops(rule, calls, random);
      train.start = starts ? (*starts)[static_cast<std::size_t>(direction)]
                           : StartClock(rule, train.stops.back().arrival, random);
      // The way back: the same stations from the other end.
      const int total = calls.back().second;
      std::reverse(calls.begin(), calls.end());
      for (auto& call : calls) call.second = total - call.second;
    }
    number += 2 * (1 + random.Below(3));
  };
  const auto fits = [&](const KindRule& rule, std::size_t a, std::size_t b) {
    const int km = ways[a].km[b];
    return a != b && km >= rule.min_km && km <= rule.max_km;
  };

  // The busy corridors first, so that the lowest numbers run between the biggest cities. A day
  // train's departures spread evenly from 06:00 to its latest, each at a random minute of its
  // share; every other fast train skips most stations.
  const auto rule_of = [](TrainKind kind) {
    std::size_t k = 0;
    while (kRules[k].kind != kind) ++k;
    return k;
  };
  for (const FrequentService& service : kFrequentServices) {
    const std::size_t k = rule_of(service.kind);
    const KindRule& rule = kRules[k];
    const std::size_t from = *StationIndex(service.from);
    const std::size_t to = *StationIndex(service.to);
    const bool day_train = rule.kind == TrainKind::kG || rule.kind == TrainKind::kD || rule.kind == TrainKind::kC;
    // The running minutes with every big city a stop, near enough for spreading the departures.
    const int minutes = ways[from].km[to] * 60 / rule.speed_kmh + 30;
    const int span = LatestDayStart(minutes) - 6 * 60;
    for (int pair = 0; pair < service.pairs; ++pair) {
      std::optional<std::array<int, 2>> starts;
      if (day_train) {
        const int share = std::max(1, span / service.pairs);
        starts = std::array<int, 2>{6 * 60 + pair * share + random.Below(share),
                                    6 * 60 + pair * share + random.Below(share)};
      }
      const bool express = day_train && pair % 2 == 1 && rule.kind != TrainKind::kC;
      add_pair(k, from, to, express ? kExpressStops : rule.stop_chance, starts);
    }
  }

  // The trunk services: trains of every fitting kind between the big cities, more between the
  // biggest.
  std::vector<std::size_t> hubs;
  for (const std::string_view hub : kHubs) hubs.push_back(*StationIndex(hub));
  for (std::size_t i = 0; i < hubs.size(); ++i) {
    for (std::size_t j = i + 1; j < hubs.size(); ++j) {
      const bool biggest = i < kBiggestHubs && j < kBiggestHubs;
      int added = 0;
      for (std::size_t k = 0; k < kRules.size(); ++k) {
        if (!fits(kRules[k], hubs[i], hubs[j])) continue;
        int count = random.Percent(kRules[k].hub_chance) ? 1 : 0;
        if (biggest && kRules[k].kind == TrainKind::kG) count += 2;
        for (int c = 0; c < count; ++c) add_pair(k, hubs[i], hubs[j], kRules[k].stop_chance, std::nullopt);
        added += count;
      }
      // Every two big cities have a train of their own, the fast one where it runs.
      for (std::size_t k = 0; k < kRules.size() && added == 0; ++k) {
        if (fits(kRules[k], hubs[i], hubs[j])) {
          add_pair(k, hubs[i], hubs[j], kRules[k].stop_chance, std::nullopt);
          ++added;
        }
      }
    }
  }
  // Then the others, from and to anywhere their kind serves.
  for (std::size_t k = 0; k < kRules.size(); ++k) {
    for (int pair = 0; pair < kRules[k].pairs; ++pair) {
      std::size_t origin = 0;
      std::size_t terminus = 0;
      do {
        origin = PickStation(random, kRules[k].end_rank);
        terminus = PickStation(random, kRules[k].end_rank);
      } while (!fits(kRules[k], origin, terminus));
      add_pair(k, origin, terminus, kRules[k].stop_chance, std::nullopt);
    }
  }

  // Every station a few trains a day: one that none calls at gets two pairs of slow trains to the
  // nearest big city, stopping everywhere, or K trains where that is far.
  std::vector<int> calls(places.size(), 0);
  for (const Train& train : trains_) {
    for (const Stop& stop : train.stops) ++calls[stop.station];
  }
  for (std::size_t station = 0; station < places.size(); ++station) {
    if (calls[station] > 0) continue;
    std::size_t city = station;
    for (std::size_t other = 0; other < places.size(); ++other) {
      if (places[other].rank == 3 && (city == station || ways[station].km[other] < ways[station].km[city])) city = other;
    }
    const std::size_t k = rule_of(ways[station].km[city] <= kRules[rule_of(TrainKind::kPlain)].max_km ? TrainKind::kPlain
                                                                                                    : TrainKind::kK);
    for (int pair = 0; pair < 2; ++pair) add_pair(k, station, city, {100, 100, 100}, std::nullopt);
    for (const std::uint16_t on_the_way : ways[station].PathTo(city)) ++calls[on_the_way];
  }

  for (std::uint32_t t = 0; t < trains_.size(); ++t) {
    by_code_.emplace(trains_[t].code, t);
    const auto& stops = trains_[t].stops;
    for (std::uint32_t s = 0; s < stops.size(); ++s) calls_[stops[s].station].push_back({t, s});
  }
}

const Train* Railway::FindTrain(std::string_view code) const {
  const auto found = by_code_.find(code);
  return found == by_code_.end() ? nullptr : &trains_[found->second];
}

std::optional<std::uint16_t> Railway::StationIndex(std::string_view name_utf8) const {
  static const std::unordered_map<std::string_view, std::uint16_t> index = [] {
    std::unordered_map<std::string_view, std::uint16_t> built;
    const auto& names = StationNames();
    for (std::size_t i = 0; i < names.size(); ++i) built.emplace(names[i], static_cast<std::uint16_t>(i));
    return built;
  }();
  const auto found = index.find(name_utf8);
  if (found == index.end()) return std::nullopt;
  return found->second;
}

std::vector<Passage> Railway::TrainsBetween(std::uint16_t from, std::uint16_t to) const {
  std::vector<Passage> passages;
  if (from >= calls_.size() || to >= calls_.size() || from == to) return passages;
  const auto& a = calls_[from];
  const auto& b = calls_[to];
  for (std::size_t i = 0, j = 0; i < a.size() && j < b.size();) {
    if (a[i].train < b[j].train) {
      ++i;
    } else if (b[j].train < a[i].train) {
      ++j;
    } else {
      if (a[i].stop < b[j].stop) passages.push_back({&trains_[a[i].train], a[i].stop, b[j].stop});
      ++i;
      ++j;
    }
  }
  std::sort(passages.begin(), passages.end(), [](const Passage& x, const Passage& y) {
    const int x_clock = DepartureClock(*x.train, x.train->stops[x.from]);
    const int y_clock = DepartureClock(*y.train, y.train->stops[y.from]);
    return x_clock != y_clock ? x_clock < y_clock : x.train->code < y.train->code;
  });
  return passages;
}

std::optional<int> Railway::TrackKm(std::uint16_t a, std::uint16_t b) const {
  if (a >= tracks_.size()) return std::nullopt;
  for (const auto& [other, km] : tracks_[a]) {
    if (other == b) return km;
  }
  return std::nullopt;
}

const Railway& DemoRailway() {
  static const Railway railway;
  return railway;
}

}  // namespace morvane::demo
