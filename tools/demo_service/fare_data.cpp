#include "demo_service/fare_data.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "demo_service/remaining_ticket_data.h"
#include "queries/query_dates.h"

namespace morvane::demo {

namespace {

// Grid columns of the fare row, as the remaining-ticket page orders its seat columns.
enum Column : std::size_t {
  kHardSeat,
  kSoftSeat,
  kHardSleeper,
  kSoftSleeper,
  kSpecial,
  kFirst,
  kSecond,
  kDeluxe
};
constexpr std::size_t kFareColumns = 8;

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
    {kDeluxe, 460},
    {kDeluxe, 490},
}};

// High-speed seats.
constexpr std::array<Step, 3> kHighSpeedSteps{{{kSecond, 100}, {kFirst, 160}, {kSpecial, 190}}};

// Rates in 1/10000 yuan per km; faster trains charge more for every class.
struct Tariff {
  char prefix;  // '\0': the plain-numbered trains
  std::int64_t coach_rate;
  std::int64_t high_speed_rate;
};

constexpr std::array<Tariff, 6> kTariffs{{
    {'\0', 586, 0},
    {'K', 700, 0},
    {'T', 780, 0},
    {'Z', 820, 0},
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

std::optional<int> SmallNumber(std::string_view text, int low, int high) {
  if (text.empty() || text.size() > 2) return std::nullopt;
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  if (value < low || value > high) return std::nullopt;
  return value;
}

// The reader keeps the text from "addRow" to the first "<!" and splits it at commas, quotes
// counting as commas: cell 1 is the row number, cell 2 the train, 3 and 4 the stations, 5 to 12
// the prices; the distance behind them takes the closing quote.
std::string RowCall(const ListedTrain& train, std::string_view from, std::string_view to, int distance_km) {
  const Tariff& tariff = TariffOf(train.code);
  std::array<std::vector<std::int64_t>, kFareColumns> prices;
  AddChain(kCoachSteps, tariff.coach_rate, distance_km, prices);
  AddChain(kHighSpeedSteps, tariff.high_speed_rate, distance_km, prices);

  std::string call = "parent.mygrid.addRow(1,\"1,";
  call.append(train.code).append("^/lieche/checi.php?checi=").append(train.code);
  call.append(",").append(from).append(",").append(to);
  for (std::size_t column = 0; column < kFareColumns; ++column) {
    call.append(",").append(train.seats[column] ? PriceCell(prices[column]) : std::string("--"));
  }
  call.append(",").append(std::to_string(distance_km)).append("\");\n");
  return call;
}

}  // namespace

std::optional<std::string> BuildFarePage(std::string_view from_utf8, std::string_view to_utf8, int month,
                                         int day, std::string_view train_code) {
  const std::vector<ListedTrain> trains = ListedTrains(from_utf8, to_utf8);
  const auto train = std::find_if(trains.begin(), trains.end(), [train_code](const ListedTrain& listed) {
    return listed.code == train_code;
  });
  if (train == trains.end()) return std::nullopt;

  std::string page =
      "<html>\n<head>\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\n"
      "<title>票价查询</title>\n</head>\n<body>\n<script type=\"text/javascript\">\n";
  page.append("parent.document.getElementById(\"gridbox_caption\").innerHTML='");
  page.append(from_utf8).append("至").append(to_utf8).append(" ");
  page.append(TwoDigits(month)).append("月").append(TwoDigits(day)).append("日 ");
  page.append(train->code).append("次列车票价';\n");
  page.append("parent.mygrid.clearAll();\n");
  page.append(RowCall(*train, from_utf8, to_utf8, RouteDistanceKm(from_utf8, to_utf8)));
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
