#include "demo_service/remaining_ticket_data.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <optional>
#include <set>
#include <vector>

#include "demo_service/demo_random.h"
#include "queries/query_dates.h"
#include "queries/station_list.h"

namespace morvane::demo {

namespace {

constexpr std::size_t kSeatColumns = kSeatColumnCount;

enum class Offer { kNever, kAlways, kSometimes };

struct TrainClass {
  std::string_view prefix;
  int speed_kmh;  // average over the whole run, stops included
  int first_number;
  int last_number;
  bool daytime_only;
  std::array<Offer, kSeatColumns> seats;
};

constexpr Offer N = Offer::kNever;
constexpr Offer A = Offer::kAlways;
constexpr Offer S = Offer::kSometimes;

// G, D, Z, T, K and the plain-numbered trains, fastest first.
constexpr std::array<TrainClass, 6> kClasses{{
    {"G", 250, 1, 699, true, {N, N, N, N, A, A, A, N, S}},
    {"D", 180, 1, 399, true, {N, N, N, S, S, A, A, N, A}},
    {"Z", 120, 1, 298, false, {S, N, A, A, N, N, N, S, S}},
    {"T", 100, 1, 398, false, {A, S, A, A, N, N, N, N, A}},
    {"K", 75, 1, 1998, false, {A, N, A, A, N, N, N, N, A}},
    {"", 60, 1001, 7598, false, {A, N, S, N, N, N, N, N, A}},
}};
constexpr std::size_t kOvernightClass = 4;  // K: one late-evening departure per answer

constexpr int kMinutesPerDay = 24 * 60;

struct Train {
  std::string code;
  std::string route;  // "(起点-终点)" or empty
  bool linked = false;
  int departure = 0;  // minutes after midnight
  int duration = 0;   // minutes
  std::array<bool, kSeatColumns> offered{};
};

std::string Clock(int minutes) { return TwoDigits(minutes / 60) + ":" + TwoDigits(minutes % 60); }

std::optional<int> SmallNumber(std::string_view text, int low, int high) {
  if (text.empty() || text.size() > 2) return std::nullopt;
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  if (value < low || value > high) return std::nullopt;
  return value;
}

const std::string& OtherStation(DemoRandom& random, std::string_view avoid) {
  const auto& names = StationNames();
  for (;;) {
    const std::string& name = names[static_cast<std::size_t>(random.Below(static_cast<int>(names.size())))];
    if (name != avoid) return name;
  }
}

// The same distance in both directions.
int DistanceKm(std::string_view from, std::string_view to) {
  const std::string_view first = std::min(from, to);
  const std::string_view second = std::max(from, to);
  const std::uint64_t hash = HashText(second, HashText("|", HashText(first)));
  return 150 + static_cast<int>(hash % 2200);
}

Train MakeTrain(const TrainClass& kind, bool overnight, int distance, bool down, std::string_view from,
                std::string_view to, DemoRandom& random) {
  Train train;
  int number = kind.first_number + random.Below(kind.last_number - kind.first_number + 1);
  if ((number % 2 == 1) != down) number += number < kind.last_number ? 1 : -1;
  train.code = std::string(kind.prefix) + std::to_string(number);

  if (overnight) {
    train.departure = 22 * 60 + 30 + random.Below(60);
  } else if (kind.daytime_only) {
    train.departure = 6 * 60 + random.Below(14 * 60 + 30);
  } else {
    train.departure = random.Below(kMinutesPerDay);
  }
  train.duration = distance * 60 / kind.speed_kmh + 3 * (distance / 150) + random.Below(20);

  // Some trains start before the departure station or run on beyond the arrival station; the
  // route always names at least one of the two.
  const bool starts_here = random.Percent(50);
  const std::string origin(starts_here ? std::string(from) : OtherStation(random, to));
  const std::string terminus(!starts_here || random.Percent(50) ? std::string(to) : OtherStation(random, origin));
  train.route = "(" + origin + "-" + terminus + ")";

  for (std::size_t seat = 0; seat < kSeatColumns; ++seat) {
    train.offered[seat] = kind.seats[seat] == Offer::kAlways ||
                          (kind.seats[seat] == Offer::kSometimes && random.Percent(50));
  }
  return train;
}

// Every class once (one K train overnight), then a random mix; sorted by departure.
std::vector<Train> MakeTimetable(std::string_view from, std::string_view to, std::size_t count) {
  DemoRandom random(HashText(to, HashText("->", HashText(from))));
  const int distance = DistanceKm(from, to);
  const bool down = from < to;

  std::vector<Train> trains;
  std::set<std::string> codes;
  auto add = [&](std::size_t class_index, bool overnight) {
    for (;;) {
      Train train = MakeTrain(kClasses[class_index], overnight, distance, down, from, to, random);
      if (codes.insert(train.code).second) {
        trains.push_back(std::move(train));
        return;
      }
    }
  };
  for (std::size_t c = 0; c < kClasses.size(); ++c) add(c, c == kOvernightClass);
  while (trains.size() < count) add(static_cast<std::size_t>(random.Below(kClasses.size())), false);

  std::stable_sort(trains.begin(), trains.end(),
                   [](const Train& a, const Train& b) { return a.departure < b.departure; });
  for (std::size_t i = 0; i < trains.size(); ++i) {
    if (i % 3 == 1) trains[i].route.clear();
    trains[i].linked = i % 2 == 0;
  }
  return trains;
}

struct DayTrains {
  std::vector<Train> trains;
  std::set<std::size_t> commented;  // indexes of the trains the page comments out
};

// Two distinct stations; the day does not change the timetable.
DayTrains TrainsOfEveryDay(std::string_view from, std::string_view to) {
  DemoRandom sizes(HashText(to, HashText(from, 7)));
  const std::size_t hidden = 2;
  const std::size_t count = 12 + static_cast<std::size_t>(sizes.Below(7)) + hidden;
  DayTrains day{MakeTimetable(from, to, count), {}};

  // Two trains of the day are commented out, never the first one of the script.
  while (day.commented.size() < hidden) {
    day.commented.insert(1 + static_cast<std::size_t>(sizes.Below(static_cast<int>(count) - 1)));
  }
  return day;
}

std::string SeatCell(DemoRandom& random) {
  const int roll = random.Below(100);
  if (roll < 35) return "有";
  if (roll < 55) return "无";
  return std::to_string(1 + random.Below(99));
}

// One grid call with a single quoted comma text: the row id, then the visible cells. Quotes
// only at both ends, so that the reader's quote-to-comma rule adds no empty cell.
std::string RowCall(const Train& train, int id, std::string_view from, std::string_view to,
                    DemoRandom& seats) {
  std::string call = "parent.mygrid.addRow(\"" + std::to_string(id) + ",";
  call += train.code + train.route;
  if (train.linked) call += "^/lieche/checi.php?checi=" + train.code;
  const int arrival = (train.departure + train.duration) % kMinutesPerDay;
  for (const std::string& cell : {std::string(from), std::string(to), Clock(train.departure),
                                  Clock(arrival), Clock(train.duration)}) {
    call.append(",").append(cell);
  }
  for (std::size_t seat = 0; seat < kSeatColumns; ++seat) {
    call.append(",").append(train.offered[seat] ? SeatCell(seats) : std::string("--"));
  }
  call += "\")";
  return call;
}

std::string PageHead() {
  return "<html>\n<head>\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\n"
         "<title>余票查询</title>\n</head>\n<body>\n<script type=\"text/javascript\">\n";
}

// The caption stands between the quote behind "innerHTML=" and the nine bytes "';\n" and six
// blanks in front of the grid reset.
std::string CaptionAndReset(std::string_view caption) {
  return "parent.document.getElementById(\"gridbox_caption\").innerHTML='" + std::string(caption) +
         "';\n      parent.mygrid.clearAll();\n";
}

constexpr std::string_view kPageTail = "</script>\n</body>\n</html>\n";

}  // namespace

bool IsKnownStation(std::string_view name_utf8) {
  const auto& names = StationNames();
  return std::find(names.begin(), names.end(), name_utf8) != names.end();
}

std::vector<ListedTrain> ListedTrains(std::string_view from_utf8, std::string_view to_utf8) {
  std::vector<ListedTrain> listed;
  if (from_utf8 == to_utf8) return listed;
  const DayTrains day = TrainsOfEveryDay(from_utf8, to_utf8);
  for (std::size_t i = 0; i < day.trains.size(); ++i) {
    if (day.commented.count(i) == 0) listed.push_back({day.trains[i].code, day.trains[i].offered});
  }
  return listed;
}

std::vector<ListedRun> ListedRuns(std::string_view from_utf8, std::string_view to_utf8) {
  std::vector<ListedRun> runs;
  if (from_utf8 == to_utf8) return runs;
  const DayTrains day = TrainsOfEveryDay(from_utf8, to_utf8);
  for (std::size_t i = 0; i < day.trains.size(); ++i) {
    if (day.commented.count(i) != 0) continue;
    const Train& train = day.trains[i];
    ListedRun& run = runs.emplace_back();
    run.code = train.code;
    run.departure = train.departure;
    run.duration = train.duration;
    // "(origin-terminus)"; station names hold no "-".
    const std::size_t dash = train.route.find('-');
    if (dash != std::string::npos && train.route.size() >= 4) {
      run.origin = train.route.substr(1, dash - 1);
      run.terminus = train.route.substr(dash + 1, train.route.size() - dash - 2);
    }
  }
  return runs;
}

std::size_t PossibleTrainCodeCount() {
  std::size_t count = 0;
  for (const TrainClass& kind : kClasses) {
    count += static_cast<std::size_t>(kind.last_number - kind.first_number + 1);
  }
  return count;
}

int RouteDistanceKm(std::string_view from_utf8, std::string_view to_utf8) {
  return DistanceKm(from_utf8, to_utf8);
}

std::string BuildRemainingTicketPage(std::string_view from_utf8, std::string_view to_utf8, int month,
                                     int day) {
  const std::string when = TwoDigits(month) + "月" + TwoDigits(day) + "日";
  std::string page = PageHead();
  if (from_utf8 == to_utf8) {
    page += CaptionAndReset(std::string(from_utf8) + "至" + std::string(to_utf8) + " " + when);
    page += kPageTail;
    return page;
  }

  const DayTrains timetable = TrainsOfEveryDay(from_utf8, to_utf8);
  const std::vector<Train>& trains = timetable.trains;
  const std::set<std::size_t>& commented = timetable.commented;

  page += CaptionAndReset(std::string(from_utf8) + "至" + std::string(to_utf8) + " " + when +
                          " 余票信息（共" + std::to_string(trains.size() - commented.size()) + "趟列车）");
  DemoRandom seats(HashText(when, HashText(to_utf8, HashText(from_utf8, 11))));
  int id = 0;
  for (std::size_t i = 0; i < trains.size(); ++i) {
    if (commented.count(i) != 0) {
      page += "//" + RowCall(trains[i], 0, from_utf8, to_utf8, seats) + ";\n";
    } else {
      page += RowCall(trains[i], ++id, from_utf8, to_utf8, seats) + ";\n";
    }
  }
  page += kPageTail;
  return page;
}

std::string AnswerRemainingTicketForm(const FormFields& fields) {
  const auto field = [&fields](std::string_view name) { return FieldValue(fields, name); };
  const auto month_text = field("nmonth3");
  const auto day_text = field("nday3");
  const auto from = field("startStation_ticketLeft");
  const auto to = field("arriveStation_ticketLeft");
  if (!month_text || !day_text || !from || !to) return "no";
  const auto month = SmallNumber(*month_text, 1, 12);
  const auto day = SmallNumber(*day_text, 1, 31);
  if (!month || !day || !IsKnownStation(*from) || !IsKnownStation(*to)) return "no";
  return BuildRemainingTicketPage(*from, *to, *month, *day);
}

}  // namespace morvane::demo
