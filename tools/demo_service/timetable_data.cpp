#include "demo_service/timetable_data.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "demo_service/demo_random.h"
#include "demo_service/remaining_ticket_data.h"
#include "queries/query_dates.h"
#include "queries/station_list.h"
#include "web/text_primitives.h"

namespace morvane::demo {

namespace {

constexpr int kMinutesPerDay = 24 * 60;

// Indexes into StationNames() of the first pair whose page lists each code.
using PairIndex = std::unordered_map<std::string, std::pair<std::uint16_t, std::uint16_t>>;

// Built once, on the first timetable request: the pages of the demo in station-list order, until
// every code has turned up, after about a quarter of the pairs.
const PairIndex& FirstListingPairs() {
  static const PairIndex index = [] {
    PairIndex built;
    const std::size_t all_codes = PossibleTrainCodeCount();
    const auto& names = StationNames();
    for (std::size_t from = 0; from < names.size() && built.size() < all_codes; ++from) {
      for (std::size_t to = 0; to < names.size(); ++to) {
        if (from == to) continue;
        for (const ListedTrain& train : ListedTrains(names[from], names[to])) {
          built.try_emplace(train.code, static_cast<std::uint16_t>(from), static_cast<std::uint16_t>(to));
        }
      }
    }
    return built;
  }();
  return index;
}

struct Stop {
  std::string station;
  int arrival = -1;    // minutes after the departure from the origin; -1 at the origin
  int departure = -1;  // the same; -1 at the terminus
  int km = 0;
};

int Dwell(DemoRandom& random) { return 2 + random.Below(7); }

// Extends stops, whose last one has its departure, by a section of km and minutes (departure to
// arrival) that ends at end_station; up to four stops on the way, never a station used before.
void AddSection(std::vector<Stop>& stops, const std::string& end_station, int km, int minutes,
                std::set<std::string>& used, DemoRandom& random) {
  const Stop start = stops.back();
  std::vector<int> dwells;
  for (int count = std::min(km / 250, 4); count > 0; --count) dwells.push_back(Dwell(random));
  // Every leg keeps at least six minutes of running.
  auto running = [&] {
    int dwell_total = 0;
    for (const int dwell : dwells) dwell_total += dwell;
    return minutes - dwell_total;
  };
  while (!dwells.empty() && running() < 6 * static_cast<int>(dwells.size() + 1)) dwells.pop_back();

  std::vector<int> weights;
  int weight_total = 0;
  for (std::size_t leg = 0; leg <= dwells.size(); ++leg) {
    weights.push_back(2 + random.Below(3));
    weight_total += weights.back();
  }
  const int run_minutes = running();
  const auto& names = StationNames();
  int weight_so_far = 0;
  int dwell_so_far = 0;
  for (std::size_t i = 0; i < dwells.size(); ++i) {
    weight_so_far += weights[i];
    std::string name;
    do {
      name = names[static_cast<std::size_t>(random.Below(static_cast<int>(names.size())))];
    } while (used.count(name) != 0);
    used.insert(name);
    Stop& stop = stops.emplace_back();
    stop.station = std::move(name);
    stop.km = start.km + km * weight_so_far / weight_total;
    stop.arrival = start.departure + run_minutes * weight_so_far / weight_total + dwell_so_far;
    stop.departure = stop.arrival + dwells[i];
    dwell_so_far += dwells[i];
  }
  Stop& end = stops.emplace_back();
  end.station = end_station;
  end.km = start.km + km;
  end.arrival = start.departure + minutes;
}

// The route of a run of the pair's page: origin, the page's two stations, terminus, with stops
// between them. Times count from the departure at the origin.
std::vector<Stop> RouteOf(const ListedRun& run, const std::string& from, const std::string& to) {
  const std::string origin = run.origin.empty() ? from : run.origin;
  const std::string terminus = run.terminus.empty() ? to : run.terminus;
  DemoRandom random(HashText(run.code, HashText("checi")));
  std::set<std::string> used{origin, from, to, terminus};
  const int distance = RouteDistanceKm(from, to);
  // Outside the two stations the train keeps the pace of its run between them.
  auto minutes_for = [&](int km) { return std::max(10, km * run.duration / distance); };

  std::vector<Stop> stops(1);
  stops[0].station = origin;
  stops[0].departure = 0;
  if (origin != from) {
    const int km = RouteDistanceKm(origin, from);
    AddSection(stops, from, km, minutes_for(km), used, random);
    stops.back().departure = stops.back().arrival + Dwell(random);
  }
  AddSection(stops, to, distance, run.duration, used, random);
  if (terminus != to) {
    stops.back().departure = stops.back().arrival + Dwell(random);
    const int km = RouteDistanceKm(to, terminus);
    AddSection(stops, terminus, km, minutes_for(km), used, random);
  }
  return stops;
}

// Yuan per km of the cheapest class, in 1/10000 yuan.
int FareRate(std::string_view code) {
  constexpr std::array<std::pair<char, int>, 5> kRates{
      {{'G', 4600}, {'D', 3000}, {'Z', 820}, {'T', 780}, {'K', 700}}};
  for (const auto& [prefix, rate] : kRates) {
    if (!code.empty() && code[0] == prefix) return rate;
  }
  return 586;
}

std::string Clock(int minutes) {
  const int time = minutes % kMinutesPerDay;
  std::string text = TwoDigits(time / 60);
  text += ":";
  text += TwoDigits(time % 60);
  return text;
}

std::string Elapsed(int minutes) {
  std::string text = std::to_string(minutes / 60);
  text += ":";
  text += TwoDigits(minutes % 60);
  return text;
}

void AppendCell(std::string& page, std::string_view content) {
  page.append("<td>").append(content).append("</td>\n");
}

void AppendRow(std::string& page, std::string_view code, std::size_t number, const Stop& stop, bool last,
               int start_clock, int rate) {
  page +=
      "<tr class=\"gridout\" onmouseout=\"this.className='gridout'\" "
      "onmouseover=\"this.className='gridhover'\">\n";
  AppendCell(page, code);
  AppendCell(page, std::to_string(number));
  std::string link = "<a href=\"/lieche/zhan.php?zhan=";
  link.append(PercentEncodeExceptUnreserved(stop.station)).append("\">").append(stop.station).append("</a>");
  AppendCell(page, link);
  const bool first = number == 1;
  AppendCell(page, first ? std::string("--") : Clock(start_clock + stop.arrival));
  AppendCell(page, last ? std::string("--") : Clock(start_clock + stop.departure));
  std::string dwell = "--";
  if (!first && !last) dwell = std::to_string(stop.departure - stop.arrival).append("分");
  AppendCell(page, dwell);
  AppendCell(page, Elapsed(first ? 0 : stop.arrival));
  AppendCell(page, std::to_string(stop.km));
  std::string price = "￥";
  price += std::to_string((static_cast<std::int64_t>(stop.km) * rate + 5000) / 10000);
  AppendCell(page, price);
  page += "</tr>\n";
}

std::string PageHead(std::string_view title) {
  std::string head =
      "<html>\n<head>\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\n";
  head.append("<title>").append(title).append("</title>\n</head>\n<body>\n");
  head +=
      "<table class=\"checi\" width=\"100%\" border=\"0\" cellspacing=\"1\" "
      "cellpadding=\"0\">\n<thead>\n<tr>";
  for (const char* caption :
       {"车次", "站次", "站名", "到达时间", "开车时间", "停留", "运行时间", "里程", "硬座/二等座"}) {
    head.append("<th>").append(caption).append("</th>");
  }
  head += "</tr>\n</thead>\n<tbody>\n";
  return head;
}

constexpr std::string_view kPageTail = "</tbody>\n</TABLE>\n</body>\n</html>\n";

}  // namespace

std::optional<StationPair> TimetableQueryPair(std::string_view train_code) {
  if (train_code.empty()) return std::nullopt;
  const PairIndex& index = FirstListingPairs();
  const auto found = index.find(std::string(train_code));
  if (found == index.end()) return std::nullopt;
  const auto& names = StationNames();
  return StationPair{names[found->second.first], names[found->second.second]};
}

std::string BuildTimetablePage(std::string_view train_code) {
  const std::optional<StationPair> pair = TimetableQueryPair(train_code);
  if (!pair) {
    std::string page = PageHead("列车时刻表");
    page += kPageTail;
    return page;
  }
  const std::vector<ListedRun> runs = ListedRuns(pair->from, pair->to);
  const auto run = std::find_if(runs.begin(), runs.end(),
                                [train_code](const ListedRun& listed) { return listed.code == train_code; });
  const std::vector<Stop> stops = RouteOf(*run, pair->from, pair->to);
  const auto from_stop =
      std::find_if(stops.begin(), stops.end(), [&](const Stop& stop) { return stop.station == pair->from; });
  // The clock at the origin, so that the departure from the page's first station is the row's.
  const int start_clock =
      ((run->departure - from_stop->departure) % kMinutesPerDay + kMinutesPerDay) % kMinutesPerDay;

  std::string title(train_code);
  title += "次列车时刻表";
  std::string page = PageHead(title);
  const int rate = FareRate(train_code);
  for (std::size_t i = 0; i < stops.size(); ++i) {
    AppendRow(page, train_code, i + 1, stops[i], i + 1 == stops.size(), start_clock, rate);
  }
  page += kPageTail;
  return page;
}

std::string AnswerTimetableForm(const FormFields& fields) {
  const auto code = fields.find("checi");
  return BuildTimetablePage(code == fields.end() ? std::string_view() : std::string_view(code->second));
}

}  // namespace morvane::demo
