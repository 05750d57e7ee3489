// The demo service as one railway: what morvane-query shows of its tickets, timetables and fares
// are views of the same trains.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "demo_service/demo_service.h"
#include "demo_service/railway_model.h"
#include "demo_service/service_clock.h"
#include "queries/station_list.h"
#include "query/query_cli.h"
#include "support/tsv_lines.h"

namespace morvane::demo {
namespace {

// The service's clock stands still at 08:00 on the first day the client sells.
constexpr CivilDate kToday{2031, 5, 1};
const ClockMinute kNow = MinuteOf(kToday, 8 * 60);

using test::Fields;
using test::Lines;

// Takes exactly five characters, so "08:05" gives 8 * 60 + 5 = 485. The length check records a
// failure but does not stop the parsing, so a malformed text can still end in an exception from
// substr or stoi.
int ClockMinutes(const std::string& clock) {
  EXPECT_EQ(clock.size(), 5u) << clock;
  return std::stoi(clock.substr(0, 2)) * 60 + std::stoi(clock.substr(3, 2));
}

// "h:mm" or "hh:mm"
int Elapsed(const std::string& text) {
  // The hour part has no fixed width and is not wrapped at a day: "7:05" gives 425 and "27:05"
  // gives 1625.
  const std::size_t colon = text.find(':');
  EXPECT_NE(colon, std::string::npos) << text;
  return std::stoi(text.substr(0, colon)) * 60 + std::stoi(text.substr(colon + 1));
}

// Half yuan of "12.5"; -1 for "--".
int Halves(const std::string& price) {
  // Counting in half yuan keeps fare comparisons in integers: "12.5" becomes 25 and "12.0" becomes
  // 24. A missing fare stays distinguishable from a price because it is negative.
  if (price == "--") return -1;
  const std::size_t dot = price.find('.');
  return std::stoi(price.substr(0, dot)) * 2 + (price.substr(dot + 1) == "5" ? 1 : 0);
}

struct CliRun {
  int status = -1;
  std::string out;
  std::string err;
};

// One service is shared by the tests of a suite through a static pointer. ListedTrainTest inherits
// the same pointer and the same set-up, so each of the two suites starts its own service and drops
// it before the other suite begins.
class DemoRailwayTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    service_ = std::make_unique<DemoService>(ServiceClock(kNow, 0));
    // Port 0 lets the system pick a free port, so parallel test runs do not collide. Tests must
    // therefore take the address from BaseUrl.
    service_->Start("127.0.0.1", 0);
  }
  static void TearDownTestSuite() { service_.reset(); }

  static CliRun Query(std::vector<std::string> args) {
    // The options go in after the first argument, the subcommand, so args must not be empty. Both
    // kinds of query are pointed at the one demo service, which is what lets their answers be
    // compared.
    args.insert(args.begin() + 1, {"--service", service_->BaseUrl(), "--timetable-service", service_->BaseUrl()});
    std::ostringstream out;
    std::ostringstream err;
    CliRun run;
    // The client runs inside the test process, with its output caught in string streams. It is
    // told the same current day as the service's clock, so both sides agree on what today is.
    run.status = cli::RunQueryCli(args, out, err, cli::CliContext{kToday, "/nonexistent"});
    run.out = out.str();
    run.err = err.str();
    return run;
  }

  // The ticket rows (caption line dropped) of a pair on 2031-05-03.
  static std::vector<std::vector<std::string>> Tickets(const std::string& from, const std::string& to) {
    const CliRun run = Query({"tickets", "--date", "2031-05-03", "--from", from, "--to", to});
    // This check does not end the test. A failed query usually shows up again in the caller, which
    // refuses an empty list of rows.
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<std::vector<std::string>> rows;
    const auto lines = Lines(run.out);
    for (std::size_t i = 1; i < lines.size(); ++i) rows.push_back(Fields(lines[i]));
    return rows;
  }

  static std::unique_ptr<DemoService> service_;
};

std::unique_ptr<DemoService> DemoRailwayTest::service_;

struct PairCase {
  const char* from;
  const char* to;
};

class ListedTrainTest : public DemoRailwayTest, public ::testing::WithParamInterface<PairCase> {};

// Ticket columns: 车次 发站 到站 发时 到时 历时, then the nine seat classes.
// Timetable columns: 车次 站次 站名 到达时间 开车时间 停留 运行时间 里程.
// Fare columns: 车次 发站 到站 硬座 软座 硬卧上/中/下 软卧上/下 特等座 一等座 二等座 高软上/下 无座.
TEST_P(ListedTrainTest, TimetableAndFaresAgreeWithTheTicketRow) {
  const PairCase& c = GetParam();
  const auto rows = Tickets(c.from, c.to);
  ASSERT_FALSE(rows.empty()) << c.from << " " << c.to;
  // Below any minute of the day, so the first row passes the order check. Later rows may share a
  // departure minute, since the check accepts equality.
  int previous_departure = -1;
  for (const auto& row : rows) {
    ASSERT_EQ(row.size(), 15u);
    const std::string& caption = row[0];
    SCOPED_TRACE(caption);
    // A caption such as "X1(北京-上海)" is cut by byte positions: the bracket is at 2 and the dash at
    // 9, as each character takes three bytes in UTF-8. The asserts must come before the cutting,
    // because the lengths are computed from these positions.
    const std::size_t open = caption.find('(');
    const std::size_t dash = caption.find('-', open);
    ASSERT_NE(open, std::string::npos);
    ASSERT_NE(dash, std::string::npos);
    ASSERT_EQ(caption.back(), ')');
    const std::string code = caption.substr(0, open);
    const std::string origin = caption.substr(open + 1, dash - open - 1);
    // The 2 takes off the dash and the closing bracket. With 17 bytes and the dash at 9, the name
    // is the 6 bytes starting at 10.
    const std::string terminus = caption.substr(dash + 1, caption.size() - dash - 2);
    EXPECT_EQ(row[1], c.from);
    EXPECT_EQ(row[2], c.to);
    const int departure = ClockMinutes(row[3]);
    EXPECT_GE(departure, previous_departure) << "rows by departure";
    previous_departure = departure;

    // The route: origin and terminus of the caption, the two stations in order, the listed times.
    const CliRun timetable = Query({"timetable", "--train", code});
    ASSERT_EQ(timetable.status, 0) << timetable.err;
    const auto lines = Lines(timetable.out);
    // A caption line and at least two stops, so front and back below are different stops.
    ASSERT_GE(lines.size(), 3u);
    std::vector<std::vector<std::string>> stops;
    for (std::size_t i = 1; i < lines.size(); ++i) stops.push_back(Fields(lines[i]));
    EXPECT_EQ(stops.front()[2], origin);
    EXPECT_EQ(stops.back()[2], terminus);
    // Gives the end iterator for a station the train does not serve, so both results are checked
    // before they are dereferenced.
    const auto at = [&stops](const std::string& station) {
      return std::find_if(stops.begin(), stops.end(), [&](const auto& stop) { return stop[2] == station; });
    };
    const auto from_stop = at(c.from);
    const auto to_stop = at(c.to);
    ASSERT_NE(from_stop, stops.end());
    ASSERT_NE(to_stop, stops.end());
    EXPECT_LT(from_stop, to_stop);
    EXPECT_EQ((*from_stop)[4], row[3]);
    EXPECT_EQ((*to_stop)[3], row[4]);
    // The running time in the timetable counts up to the arrival at a stop, so the wait at the
    // boarding station has to be taken off too. Arriving there after 1:00, waiting 5 minutes and
    // reaching the destination after 3:00 gives 180 - 60 - 5 = 115, which the ticket row must show
    // as 1:55.
    const int dwell = (*from_stop)[5] == "--" ? 0 : std::stoi((*from_stop)[5]);
    EXPECT_EQ(Elapsed((*to_stop)[6]) - Elapsed((*from_stop)[6]) - dwell, Elapsed(row[5]));

    // Fares for exactly the classes the row has, and dearer to every later stop of the route.
    int previous_cheapest = 0;
    // Runs on past the passenger's destination to the terminus, so that the fare is seen to rise
    // along the whole rest of the route.
    for (auto stop = from_stop + 1; stop != stops.end(); ++stop) {
      const CliRun fares = Query({"fares", "--date", "2031-05-03", "--from", c.from, "--to", (*stop)[2], "--train", code});
      ASSERT_EQ(fares.status, 0) << (*stop)[2] << ": " << fares.err;
      const auto fare_lines = Lines(fares.out);
      ASSERT_EQ(fare_lines.size(), 2u);
      const auto cells = Fields(fare_lines[1]);
      ASSERT_EQ(cells.size(), 12u);
      int cheapest = 0;
      for (int k = 3; k < 12; ++k) {
        const std::string first = cells[static_cast<std::size_t>(k)].substr(0, cells[static_cast<std::size_t>(k)].find('/'));
        // Takes the first class that has a fare, in column order, and the first price of a cell
        // that holds several: "120.5/125.5" counts as 241. If no class has a fare the value stays
        // 0 and the comparison below fails.
        if (cheapest == 0 && first != "--") cheapest = Halves(first);
      }
      EXPECT_GT(cheapest, previous_cheapest) << (*stop)[2];
      previous_cheapest = cheapest;
      if (stop != to_stop) continue;
      for (int seat = 0; seat < 9; ++seat) {
        // The same nine classes begin at column 3 in the fare table and at column 6 in the ticket
        // row. Only the presence of a class is compared, not its price or the number of seats
        // left.
        EXPECT_EQ(cells[static_cast<std::size_t>(3 + seat)] == "--", row[static_cast<std::size_t>(6 + seat)] == "--")
            << "seat column " << seat;
      }
    }
  }
}

// Trunk lines, branch lines, both directions, a long K route, the far west and the island.
INSTANTIATE_TEST_SUITE_P(StationPairs, ListedTrainTest,
                         ::testing::Values(PairCase{"北京", "上海"}, PairCase{"上海", "北京"},
                                           PairCase{"长沙", "上海"}, PairCase{"成都", "重庆"},
                                           PairCase{"哈尔滨", "昆明"}, PairCase{"石家庄", "太原"},
                                           PairCase{"苏州", "南京"}, PairCase{"广州", "武汉"},
                                           PairCase{"郑州", "西安"}, PairCase{"湛江", "海口"},
                                           PairCase{"乌鲁木齐", "兰州"}, PairCase{"上海", "杭州"}));

TEST_F(DemoRailwayTest, QueriesInTheSameMinuteAgree) {
  for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{{"北京", "上海"}, {"石家庄", "太原"}}) {
    // Asks for the clock's own day, which the Tickets helper cannot do because its date is fixed.
    const CliRun first = Query({"tickets", "--date", "2031-05-01", "--from", from, "--to", to});
    const CliRun second = Query({"tickets", "--date", "2031-05-01", "--from", from, "--to", to});
    EXPECT_EQ(first.out, second.out);
    EXPECT_EQ(first.err, second.err);
  }
}

// Every train is some pair's answer, with the route and times the model gives it.
TEST(DemoRailwayModel, EveryTrainRunsAPlausibleRoute) {
  const Railway& railway = DemoRailway();
  std::map<TrainKind, int> kinds;
  std::set<std::string> codes;
  bool beyond_a_day = false;
  bool overnight = false;
  for (const Train& train : railway.Trains()) {
    SCOPED_TRACE(train.code);
    ++kinds[train.kind];
    EXPECT_TRUE(codes.insert(train.code).second);
    // Compares addresses: the lookup must return the very object in the list, not an equal copy.
    // The search for passages below relies on the same identity.
    EXPECT_EQ(railway.FindTrain(train.code), &train);
    ASSERT_GE(train.stops.size(), 2u);
    std::set<std::uint16_t> stations;
    for (std::size_t i = 0; i < train.stops.size(); ++i) {
      const Stop& stop = train.stops[i];
      EXPECT_TRUE(stations.insert(stop.station).second) << "a station twice";
      EXPECT_LE(stop.arrival, stop.departure);
      if (i == 0) continue;
      const Stop& before = train.stops[i - 1];
      EXPECT_GT(stop.km, before.km);
      EXPECT_GT(stop.arrival, before.departure);
      // No faster than 350 km/h between stops, no slower than 20 km/h.
      const int minutes = stop.arrival - before.departure;
      const int km = stop.km - before.km;
      // Multiplying across avoids rounding in a division. For 300 km in 60 minutes, 18000 is at
      // most 21000 and at least 1200, so both bounds hold.
      EXPECT_LE(km * 60, 350 * minutes);
      EXPECT_GE(km * 60, 20 * minutes);
    }
    const int last = train.stops.back().arrival;
    beyond_a_day = beyond_a_day || last > 24 * 60;
    // Stop times count from the train's departure, so the start is added to find midnight. A start
    // at 1200 and a last arrival at 300 make 1500, which is past 1440 although the trip is far
    // shorter than a day.
    overnight = overnight || train.start + last >= 24 * 60;
    const auto passages = railway.TrainsBetween(train.stops.front().station, train.stops.back().station);
    EXPECT_TRUE(std::any_of(passages.begin(), passages.end(), [&](const Passage& p) { return p.train == &train; }));
  }
  EXPECT_TRUE(beyond_a_day);
  EXPECT_TRUE(overnight);
  for (const TrainKind kind : {TrainKind::kG, TrainKind::kD, TrainKind::kC, TrainKind::kZ, TrainKind::kT,
                               TrainKind::kK, TrainKind::kPlain}) {
    // Looking up a kind that no train has inserts a zero, so a missing kind fails here as well.
    EXPECT_GE(kinds[kind], 10) << static_cast<int>(kind);
  }
  EXPECT_GT(kinds[TrainKind::kG], kinds[TrainKind::kZ]);
  EXPECT_GT(kinds[TrainKind::kK], kinds[TrainKind::kT]);
}

}  // namespace
}  // namespace morvane::demo
