#include "demo_service/fare_data.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "demo_service/railway_model.h"
#include "demo_service/remaining_ticket_data.h"
#include "queries/query_dates.h"

namespace morvane::demo {

namespace {

// The fare row's price columns are the ticket grid's seat columns without the last (无座).
constexpr std::size_t kFareColumns = 8;
using Column = SeatColumn;

// One price of a column (a berth of a sleeper) as a percentage of its chain's rate.
struct Step {
  Column column;
  int percent;
};

// Conventional classes: each step dearer than the one before, berths from upper to lower.
constexpr std::array<Step, 9> kCoachSteps{{
    {kHardSeat, 100},
    {kSoftSeat, 155},
    {kHardSleeper, 170},
    {kHardSleeper, 178},
    {kHardSleeper, 186},
    {kSoftSleeper, 265},
    {kSoftSleeper, 285},
    {kDeluxeSleeper, 460},
    {kDeluxeSleeper, 490},
}};

// High-speed seats.
constexpr std::array<Step, 3> kHighSpeedSteps{{{kSecondClass, 100}, {kFirstClass, 160}, {kSpecialSeat, 190}}};

// Rates in 1/10000 yuan per km; faster trains charge more for every class.
struct Tariff {
  char prefix;  // '\0': the plain-numbered trains
  std::int64_t coach_rate;
  std::int64_t high_speed_rate;
};

constexpr std::array<Tariff, 7> kTariffs{{
    {'\0', 586, 0},
    {'K', 700, 0},
    {'T', 780, 0},
    {'Z', 820, 0},
    {'C', 0, 2800},
    {'D', 1900, 3000},
    {'G', 0, 4600},
}};

const Tariff& TariffOf(std::string_view code) {
  const char prefix = code.empty() || (code[0] >= '0' && code[0] <= '9') ? '\0' : code[0];
  const auto it = std::find_if(kTariffs.begin(), kTariffs.end(),
                               [prefix](const Tariff& tariff) { return tariff.prefix == prefix; });
  return it == kTariffs.end() ? kTariffs[0] : *it;
}

// Prices in half yuan, so that they print as "123.5" or "124.0".
std::string Yuan(std::int64_t halves) {
  std::string text = std::to_string(halves / 2);
  text += halves % 2 == 0 ? ".0" : ".5";
  return text;
}

// Rounding may bring neighbouring steps together; every step stays at least half a yuan dearer.
template <std::size_t N>
void AddChain(const std::array<Step, N>& steps, std::int64_t rate, int distance_km,
              std::array<std::vector<std::int64_t>, kFareColumns>& prices) {
  std::int64_t previous = 0;
  for (const Step& step : steps) {
    const std::int64_t halves = (distance_km * rate * step.percent * 2 + 500000) / 1000000;
    previous = std::max(halves, previous + 1);
    prices[step.column].push_back(previous);
  }
}

std::string PriceCell(const std::vector<std::int64_t>& halves) {
  std::string cell;
  for (const std::int64_t price : halves) {
    if (!cell.empty()) cell += "/";
    cell += Yuan(price);
  }
  return cell;
}

using Prices = std::array<std::vector<std::int64_t>, kFareColumns>;

// Every class's prices (half yuan) over km, whether the train carries the class or not.
Prices PricesOver(std::string_view code, int km) {
  const Tariff& tariff = TariffOf(code);
  Prices prices;
  AddChain(kCoachSteps, tariff.coach_rate, km, prices);
  AddChain(kHighSpeedSteps, tariff.high_speed_rate, km, prices);
  return prices;
}

// The reader keeps the text from "addRow" to the first "<!" and splits it at commas, quotes
// counting as commas: cell 1 is the row number, cell 2 the train, 3 and 4 the stations, 5 to 12
// the prices; the distance behind them takes the closing quote.
std::string RowCall(const Train& train, std::string_view from, std::string_view to, int km) {
  const Prices prices = PricesOver(train.code, km);
  std::string call = "parent.mygrid.addRow(1,\"1,";
  call.append(train.code).append("^/lieche/checi.php?checi=").append(train.code);
  call.append(",").append(from).append(",").append(to);
  for (std::size_t column = 0; column < kFareColumns; ++column) {
    call.append(",").append(train.seats[column] ? PriceCell(prices[column]) : std::string("--"));
  }
  call.append(",").append(std::to_string(km)).append("\");\n");
  return call;
}

}  // namespace

std::int64_t CheapestFareHalves(const Train& train, int km) {
  const Prices prices = PricesOver(train.code, km);
  for (const Column column : {kHardSeat, kSecondClass, kSoftSeat, kFirstClass, kHardSleeper, kSoftSleeper,
                              kSpecialSeat, kDeluxeSleeper}) {
    if (train.seats[column]) return prices[column].front();
  }
  return prices[kHardSeat].front();
}

std::optional<std::string> BuildFarePage(std::string_view from_utf8, std::string_view to_utf8, int month,
                                         int day, std::string_view train_code) {
  const Railway& railway = DemoRailway();
  const Train* train = railway.FindTrain(train_code);
  const auto from = railway.StationIndex(from_utf8);
  const auto to = railway.StationIndex(to_utf8);
  if (train == nullptr || !from || !to) return std::nullopt;
  const auto stop_at = [train](std::uint16_t station) {
    return std::find_if(train->stops.begin(), train->stops.end(),
                        [station](const Stop& stop) { return stop.station == station; });
  };
  const auto from_stop = stop_at(*from);
  const auto to_stop = stop_at(*to);
  if (from_stop == train->stops.end() || to_stop == train->stops.end() || from_stop >= to_stop) {
    return std::nullopt;
  }

  std::string page =
      "<html>\n<head>\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\n"
      "<title>票价查询</title>\n</head>\n<body>\n<script type=\"text/javascript\">\n";
  page.append("parent.document.getElementById(\"gridbox_caption\").innerHTML='");
  page.append(from_utf8).append("至").append(to_utf8).append(" ");
  page.append(TwoDigits(month)).append("月").append(TwoDigits(day)).append("日 ");
  page.append(train->code).append("次列车票价';\n");
  page.append("parent.mygrid.clearAll();\n");
  page.append(RowCall(*train, from_utf8, to_utf8, to_stop->km - from_stop->km));
  page.append("</script>\n<!-- 票价仅供参考，以车站售票为准 -->\n</body>\n</html>\n");
  return page;
}

std::string AnswerFareForm(const FormFields& fields) {
  const auto field = [&fields](std::string_view name) { return FieldValue(fields, name); };
  const auto month_text = field("nmonth2");
  const auto day_text = field("nday2");
  const auto from = field("startStation_ticketPrice");
  const auto to = field("arriveStation_ticketPrice");
  const auto train = field("trainCode");
  if (!month_text || !day_text || !from || !to || !train) return "no";
  const auto month = SmallNumber(*month_text, 1, 12);
  const auto day = SmallNumber(*day_text, 1, 31);
  if (!month || !day || !IsKnownStation(*from) || !IsKnownStation(*to)) return "no";
  auto page = BuildFarePage(*from, *to, *month, *day, *train);
  return page ? std::move(*page) : std::string("no");
}

}  // namespace morvane::demo
