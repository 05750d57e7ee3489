/*
 * Runs the transfer search against made-up timetables and checks the plans it joins, their ranking
 * and the queries it sends. Train and Page build ticket pages; RouteScript answers a posted form
 * with the page of its route and day and notes the query, and Search hands that script to
 * SearchTransfers. PlansOf then reduces the plans to Found values, so that a test can compare the
 * whole ranked list at once. Queries and answers carry GBK while the tests compare UTF-8, so text
 * is converted at that border. The budget test goes through a scripted HTTP server instead.
 */
#include "queries/transfer_plans.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "queries/station_list.h"
#include "queries/station_places.h"
#include "support/gbk.h"
#include "support/scripted_server.h"
#include "support/still_pacing_clock.h"
#include "web/form_post_client.h"

namespace morvane {
namespace {

using morvane::test::StillPacingClock;

using std::chrono::milliseconds;

// A day inside its month, so that the next day is simply the 8th and the day of the month alone
// tells in Found on which day a second leg runs.
constexpr CivilDate kDay{2031, 5, 7};
// Nine seat cells in page order. The seventh, second class, has seats here; the sold-out row below
// has 无 there and in the cell before it, so a train differs from a seated one by its seats alone.
constexpr std::string_view kSeated = "--,--,--,--,--,--,有,--,--";
constexpr std::string_view kSoldOut = "--,--,--,--,--,无,无,--,--";

// A train between two stations (UTF-8) as a ticket page lists it.
std::string Train(std::string_view code, std::string_view from, std::string_view to, std::string_view depart,
                  std::string_view arrive, std::string_view duration, std::string_view seats = kSeated) {
  // Gives for instance "G1(北京-上海),北京,上海,09:00,13:30,04:30," and the nine seat cells. The two
  // stations appear twice because the first cell names the ends of the train's run and the next
  // two the stretch asked for.
  std::string row(code);
  row.append("(").append(from).append("-").append(to).append("),").append(from).append(",").append(to);
  for (const std::string_view cell : {depart, arrive, duration, seats}) row.append(",").append(cell);
  return row;
}

// The rows are numbered from 1, and that number is the cell before the train code. With no rows
// the result is still a ticket page, only an empty one, which is not the same as the "no" of a
// refusal.
std::string Page(const std::vector<std::string>& rows) {
  std::string page = "<html>" + std::string(700, ' ') +
                     "<script>\nparent.document.getElementById(\"gridbox_caption\").innerHTML='余票信息';\n"
                     "      parent.mygrid.clearAll();\n";
  int id = 1;
  for (const std::string& row : rows) page += "parent.mygrid.addRow(\"" + std::to_string(id++) + "," + row + "\");\n";
  return page + "</script></html>";
}

// Pages by route and day; any other route is refused ("no"), as the service refuses a station it
// does not know. Each query asked is noted as "FROM-TO DAY".
struct RouteScript {
  std::map<std::tuple<std::string, std::string, CivilDate>, std::string> pages;  // UTF-8 names
  std::vector<std::string> asked;

  // Setting a route and day a second time replaces its page, which lets a test change one route of
  // a ready railway.
  void Set(std::string_view from, std::string_view to, CivilDate day, const std::vector<std::string>& rows) {
    pages[{std::string(from), std::string(to), day}] = Page(rows);
  }
  // The returned function keeps a pointer to this script, so the script must outlive it and must
  // not be moved meanwhile. A copied script needs its own Post call, or the queries would be noted
  // in the first one.
  FormPost Post() {
    return [this](const std::string& body, const std::string&) -> std::string {
      for (const auto& [key, page] : pages) {
        const auto& [from, to, day] = key;
        // The form is not parsed: the body each known route would give is built again and compared
        // with the one received. The names are put into GBK first, since the encoded station
        // fields are made from those bytes. Only month and day go into the body, so two pages a
        // year apart could not be told from each other.
        const TicketQuery query = TicketQueryOf({day, Gbk(from), Gbk(to)});
        if (body != BuildRemainingTicketBody(query.QueryMonth, query.QueryDay, query.FromStationEncoded,
                                             query.ToStationEncoded)) {
          continue;
        }
        asked.push_back(from + "-" + to + " " + std::to_string(day.Day));
        return AnsiFromUtf8(page);
      }
      // A refused query is noted without its route, so a test can count refusals but not tell
      // which station was asked.
      asked.push_back("refused");
      return "no";
    };
  }
};

// What a test compares of a plan: the change station in UTF-8, the two train codes, and the times
// in minutes. Wait runs from the first arrival to the second departure, total from the first
// departure to the last arrival.
struct Found {
  std::string station;
  std::string first;
  std::string second;
  int second_day;  // of the month
  int wait;
  int total;
  friend bool operator==(const Found&, const Found&) = default;
};

// Keeps the order of the plans, so comparing the result checks the ranking too.
std::vector<Found> PlansOf(const TransferSearch& search) {
  std::vector<Found> found;
  for (const TransferPlan& plan : search.Plans) {
    found.push_back({Utf8FromAnsi(plan.ChangeStation), std::string(plan.First.Train.Row().TrainCode),
                     std::string(plan.Second.Train.Row().TrainCode), plan.Second.Date.Day, plan.WaitMinutes,
                     plan.TotalMinutes});
  }
  return found;
}

// GoogleTest finds this by argument lookup and uses it when a comparison fails; without it a Found
// would be shown as raw bytes.
void PrintTo(const Found& f, std::ostream* os) {
  *os << f.station << " " << f.first << "+" << f.second << " day " << f.second_day << " wait " << f.wait
      << " total " << f.total;
}

// The service address is on this machine, so the search does not pause between requests. When a
// known answer is passed, it stands in for the direct query.
TransferSearch Search(RouteScript& script, TransferSearchRequest request, TicketAnswer* known = nullptr) {
  StillPacingClock clock;
  return SearchTransfers(script.Post(), "http://127.0.0.1:1", request, clock, nullptr, {}, known);
}

// A change may take from 20 to 360 minutes, both included, no seat class is singled out, and
// tickets are on sale up to 14 days after the search's day.
TransferSearchRequest Request() { return {{kDay, Gbk("北京"), Gbk("上海")}, {}, 20, 360, 20, AddDays(kDay, 14)}; }

TEST(StationPlaces, EveryStationOfTheListHasAPlaceInListOrder) {
  const auto& names = StationNames();
  const auto places = StationPlaces();
  ASSERT_EQ(places.size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(places[i].name, names[i]);
    EXPECT_GE(places[i].rank, 1);
    EXPECT_LE(places[i].rank, 3);
    // Mainland China and the island, roughly.
    EXPECT_TRUE(places[i].latitude > 18 && places[i].latitude < 54 && places[i].longitude > 73 &&
                places[i].longitude < 135)
        << names[i];
  }
  // Ties the coordinates to a known distance in km; swapped or misread latitudes and longitudes
  // could still fall inside the wide box above.
  EXPECT_NEAR(StraightKm(*StationPlaceNamed("北京"), *StationPlaceNamed("上海")), 1068, 10);
}

TEST(ChangeStationsBetween, BigCitiesWithASmallDetourFirst) {
  const auto chosen = ChangeStationsBetween("北京", "上海");
  ASSERT_EQ(chosen.size(), kMostChangeStations);
  const StationPlace& a = *StationPlaceNamed("北京");
  const StationPlace& b = *StationPlaceNamed("上海");
  // Starts at the highest rank, so the first station may have any rank and a later one may only
  // keep or lower it.
  int last_rank = 3;
  for (const std::string& name : chosen) {
    const StationPlace& x = *StationPlaceNamed(name);
    // The detour is the way over the station against the straight line between the ends: the sum
    // of both legs may be at most kLongestDetour times the direct distance.
    EXPECT_LE(StraightKm(a, x) + StraightKm(x, b), kLongestDetour * StraightKm(a, b)) << name;
    EXPECT_LE(x.rank, last_rank) << name;
    last_rank = x.rank;
  }
  // 天津, 济南, 南京 lie on the way; 武汉 and 西安 do not, big as they are.
  for (const char* on_the_way : {"天津", "济南", "南京"}) {
    EXPECT_NE(std::find(chosen.begin(), chosen.end(), on_the_way), chosen.end()) << on_the_way;
  }
  for (const char* off_the_way : {"武汉", "西安", "北京", "上海"}) {
    EXPECT_EQ(std::find(chosen.begin(), chosen.end(), off_the_way), chosen.end()) << off_the_way;
  }
  // Every big city that passes the rule comes before any smaller one.
  std::size_t big_between = 0;
  for (const StationPlace& x : StationPlaces()) {
    // Both ends would pass the rule themselves, as their detour is nil, so they are left out by
    // address. That works only while StationPlaceNamed points into the same table that
    // StationPlaces walks.
    if (x.rank == 3 && &x != &a && &x != &b && StraightKm(a, x) + StraightKm(x, b) <= kLongestDetour * StraightKm(a, b)) {
      ++big_between;
    }
  }
  // There may be more big cities than places in the answer, or fewer, so just the part both have
  // in common must be of rank 3.
  for (std::size_t i = 0; i < std::min(big_between, chosen.size()); ++i) {
    EXPECT_EQ(StationPlaceNamed(chosen[i])->rank, 3) << chosen[i];
  }
  EXPECT_TRUE(ChangeStationsBetween("北京南", "上海").empty());  // no place: no station between
  EXPECT_TRUE(ChangeStationsBetween("北京", "北京").empty());
  EXPECT_EQ(ChangeStationsBetween("北京", "上海", 2).size(), 2u);
}

TEST(ParseChangeMinutes, WholeMinutesUpToTheLongestChange) {
  EXPECT_EQ(ParseChangeMinutes("20"), 20);
  EXPECT_EQ(ParseChangeMinutes("1"), 1);
  EXPECT_EQ(ParseChangeMinutes("360"), 360);
  // 0 and 361 lie one beyond either end of the range; the others are empty, signed, fractional,
  // followed by a letter or far too large. None is rounded or cut to a valid number.
  for (const char* bad : {"", "0", "361", "-5", "2.5", "20m", "1000"}) EXPECT_FALSE(ParseChangeMinutes(bad)) << bad;
}

TEST(TransferTexts, HoursAndMinutesAndTheSeatsLeft) {
  EXPECT_EQ(HoursAndMinutes(0), "00:00");
  EXPECT_EQ(HoursAndMinutes(485), "08:05");
  // Hours do not wrap at 24: a span of several days stays one count of hours.
  EXPECT_EQ(HoursAndMinutes(123 * 60), "123:00");
  const std::vector<std::string> cells = {"", "1", Gbk("G1(北京-上海)"), Gbk("北京"), Gbk("上海"), "08:00", "12:30",
                                          "4:30", "--", "--", "--", "--", "3", Gbk("无"), Gbk("有"), "--", "0", "G1"};
  // The views point into the strings of cells, which must therefore stay alive and unchanged. The
  // nine seat cells begin at index 8 and read --, --, --, --, 3, 无, 有, --, 0; the text names the
  // two classes that have seats and leaves out --, 无 and 0 alike.
  const std::vector<std::string_view> views(cells.begin(), cells.end());
  EXPECT_EQ(SeatsLeftText(TicketRowOf(views)), "特等座 3 二等座 有");
}

// The railway of the join tests: X and Y are the first two change stations 北京-上海 has.
struct TwoStations {
  // x and y come before the constructor's body runs, which uses them as route names. They are
  // looked up rather than written out, so the tests hold whichever stations come first.
  std::string x = ChangeStationsBetween("北京", "上海")[0];
  std::string y = ChangeStationsBetween("北京", "上海")[1];
  RouteScript script;

  TwoStations() {
    // The direct train is sold out, so that the plans have to come from changes; a test that wants
    // direct trains replaces this page.
    script.Set("北京", "上海", kDay, {Train("G1", "北京", "上海", "09:00", "13:30", "04:30", kSoldOut)});
    // F4 is there to be ignored. Were its lack of seats overlooked, its arrival at 10:40 would
    // make S4 at 16:31 reachable after 351 minutes, and it would take S3 from F2 by leaving half
    // an hour later.
    script.Set("北京", x, kDay,
               {Train("F1", "北京", x, "08:00", "10:00", "02:00"), Train("F2", "北京", x, "09:00", "10:30", "01:30"),
                Train("F4", "北京", x, "09:30", "10:40", "01:10", kSoldOut),
                Train("F3", "北京", x, "20:00", "23:30", "03:30")});
    script.Set(x, "上海", kDay,
               {Train("S1", x, "上海", "10:15", "14:15", "04:00"),    // 15 min after F1: too soon
                Train("S2", x, "上海", "10:50", "14:50", "04:00"),    // 20 min after F2
                Train("S3", x, "上海", "16:00", "19:00", "03:00"),    // 6 h after F1, 5 h 30 after F2
                Train("S4", x, "上海", "16:31", "19:31", "03:00"),    // 6 h 01 after F2: too late
                Train("S5", x, "上海", "23:55", "03:55", "04:00")});  // 25 min after F3, arrives the next day
    script.Set(x, "上海", AddDays(kDay, 1),
               {Train("N1", x, "上海", "00:10", "04:00", "03:50"),    // the next day, 40 min after F3
                Train("N2", x, "上海", "07:00", "10:00", "03:00")});  // 7 h 30 after F3
    // F5 reaches its station at 11:00, so even the longest change ends at 17:00 and no next day is
    // needed here.
    script.Set("北京", y, kDay, {Train("F5", "北京", y, "09:30", "11:00", "01:30")});
    script.Set(y, "上海", kDay, {Train("T1", y, "上海", "11:30", "14:50", "03:20")});  // arrives with S2, sooner
  }
};

TEST(SearchTransfers, JoinsLegsWithinTheChangeTimesRankedByArrivalThenTotalTime) {
  TwoStations railway;
  const TransferSearch search = Search(railway.script, Request());
  EXPECT_FALSE(search.Failure);
  EXPECT_TRUE(search.Direct.empty());  // G1 is sold out
  // A second leg appears once, with the first leg that gives the shortest total: S3 could follow
  // F1 after exactly 360 minutes, but F2 leaves an hour later and makes it 600 minutes instead of
  // 660. T1 and S2 both arrive at 14:50, so the total decides, 320 before 350. S5 arrives at 03:55
  // and N1 at 04:00 the next day, so they come last.
  EXPECT_EQ(PlansOf(search), (std::vector<Found>{
                                 {railway.y, "F5", "T1", 7, 30, 320},
                                 {railway.x, "F2", "S2", 7, 20, 350},
                                 {railway.x, "F2", "S3", 7, 330, 600},
                                 {railway.x, "F3", "S5", 7, 25, 475},
                                 {railway.x, "F3", "N1", 8, 40, 480},
                             }));
  // The legs are the rows the two queries gave, their times counted from the search's day.
  const TransferPlan& next_day = search.Plans.back();
  EXPECT_EQ(next_day.First.Train.Row().Depart, "20:00");
  EXPECT_EQ(next_day.Second.Train.Row().Depart, "00:10");
  EXPECT_EQ(Utf8FromAnsi(next_day.Second.Train.Row().FromStation), railway.x);
  // Counted from midnight of the search's day, F3 arrives at minute 1410 and N1 leaves at 1450.
  // The difference gives the wait of 40 without any special case for midnight.
  EXPECT_EQ(next_day.First.ArriveAt, 23 * 60 + 30);
  EXPECT_EQ(next_day.Second.DepartAt, 24 * 60 + 10);
  EXPECT_EQ(next_day.ArrivalDayOffset(), 1);
  // The direct query, then each station's first legs and its second legs of the day (the other
  // stations are refused, and their second legs not asked), then the next day where a change
  // may fall after midnight.
  std::vector<std::string> expected{"北京-上海 7", "北京-" + railway.x + " 7", railway.x + "-上海 7",
                                    "北京-" + railway.y + " 7", railway.y + "-上海 7"};
  expected.insert(expected.end(), kMostChangeStations - 2, "refused");
  // Only F3, arriving at 23:30, leaves room for a change after midnight. This query comes after
  // the same-day queries of all stations, not right after those of its own station.
  expected.push_back(railway.x + "-上海 8");
  EXPECT_EQ(railway.script.asked, expected);
  EXPECT_EQ(search.Requests, expected.size());
  EXPECT_FALSE(search.BudgetSpent);
}

TEST(SearchTransfers, SettingsNarrowThePlans) {
  struct Case {
    const char* what;
    int minimum_change;
    std::vector<std::size_t> seat_classes;
    int days_on_sale;  // after the search's day
    std::vector<std::string> seconds;
  };
  // The seated trains have seats in second class alone, so asking for first class leaves nothing,
  // while asking for both finds the same plans as asking for none in particular.
  const std::size_t first_class = *SeatClassNamed("first_class");
  const std::size_t second_class = *SeatClassNamed("second_class");
  const Case cases[] = {
      {"a longer change: S2 after F1 instead, S5's 25 min too short", 30, {}, 14, {"T1", "S2", "S3", "N1"}},
      {"a shorter change takes S1 after F1", 15, {}, 14, {"S1", "T1", "S2", "S3", "S5", "N1"}},
      {"the next day not on sale is not asked", 20, {}, 0, {"T1", "S2", "S3", "S5"}},
      {"no seats of the class wanted", 20, {first_class}, 14, {}},
      {"seats of one of the classes wanted", 20, {first_class, second_class}, 14, {"T1", "S2", "S3", "S5", "N1"}},
  };
  for (const Case& c : cases) {
    // Built anew for each case, because the list of asked queries grows with every search.
    TwoStations railway;
    TransferSearchRequest request = Request();
    request.MinimumChange = c.minimum_change;
    request.SeatClasses = c.seat_classes;
    request.LastDayOnSale = AddDays(kDay, c.days_on_sale);
    const TransferSearch search = Search(railway.script, request);
    std::vector<std::string> seconds;
    for (const TransferPlan& plan : search.Plans) seconds.emplace_back(plan.Second.Train.Row().TrainCode);
    EXPECT_EQ(seconds, c.seconds) << c.what;
    // The missing N1 alone would not show whether the next day was left unasked or asked and then
    // dropped; the noted queries do.
    if (c.days_on_sale == 0) {
      EXPECT_EQ(std::count(railway.script.asked.begin(), railway.script.asked.end(), railway.x + "-上海 8"), 0);
    }
  }
}

// A first leg that arrives after midnight counts its day: only the next day's second legs are
// asked, and its wait is counted across midnight.
TEST(SearchTransfers, AFirstLegArrivingAfterMidnightTakesTheNextDaysSecondLegs) {
  RouteScript script;
  const std::string x = ChangeStationsBetween("北京", "上海")[0];
  // K1 arrives at minute 1500 of the search's day. K3 and K5 have the same clock times, so only
  // the date tells them apart: K5 leaves at minute 1530, half an hour later, and K3 was gone a day
  // before.
  script.Set("北京", x, kDay, {Train("K1", "北京", x, "22:00", "01:00", "03:00")});
  script.Set(x, "上海", kDay, {Train("K3", x, "上海", "01:30", "06:00", "04:30")});
  script.Set(x, "上海", AddDays(kDay, 1), {Train("K5", x, "上海", "01:30", "06:00", "04:30")});
  const TransferSearch search = Search(script, Request());
  EXPECT_EQ(PlansOf(search), (std::vector<Found>{{x, "K1", "K5", 8, 30, 480}}));
  EXPECT_EQ(std::count(script.asked.begin(), script.asked.end(), x + "-上海 7"), 0);
  EXPECT_EQ(std::count(script.asked.begin(), script.asked.end(), x + "-上海 8"), 1);
  ASSERT_EQ(search.Plans.size(), 1u);
  EXPECT_EQ(search.Plans[0].ArrivalDayOffset(), 1);
}

TEST(SearchTransfers, DirectTrainsWithSeatsComeFirstAndAKnownAnswerIsNotAskedAgain) {
  TwoStations railway;
  // Replaces the sold-out page. G3 is listed before G1 although it arrives later, so the order
  // must come from sorting, and G5 would be first of all if it had seats.
  railway.script.Set("北京", "上海", kDay,
                     {Train("G3", "北京", "上海", "10:00", "15:00", "05:00"),
                      Train("G1", "北京", "上海", "09:00", "13:30", "04:30"),
                      Train("G5", "北京", "上海", "07:00", "11:30", "04:30", kSoldOut)});
  const TransferSearch asked = Search(railway.script, Request());
  ASSERT_EQ(asked.Direct.size(), 2u);
  EXPECT_EQ(asked.Direct[0].Train.Row().TrainCode, "G1");  // the earlier arrival
  EXPECT_EQ(asked.Direct[1].Train.Row().TrainCode, "G3");
  EXPECT_TRUE(asked.DirectAsked);

  // The copy has the same pages, but its list of queries must be emptied, or the direct query of
  // the first search would be counted again.
  RouteScript known_script = railway.script;
  known_script.asked.clear();
  // The page is put into GBK as the scripted post would do it, so the search reads the same bytes
  // as in an answer of the service.
  TicketAnswer known{AnsiFromUtf8(railway.script.pages[{"北京", "上海", kDay}])};
  const TransferSearch reused = Search(known_script, Request(), &known);
  EXPECT_FALSE(reused.DirectAsked);
  EXPECT_EQ(reused.Direct.size(), 2u);
  EXPECT_EQ(std::count(known_script.asked.begin(), known_script.asked.end(), "北京-上海 7"), 0);
  // Exactly the direct query is saved; the plans over a change still need their own requests.
  EXPECT_EQ(reused.Requests, asked.Requests - 1);
  EXPECT_EQ(PlansOf(reused), PlansOf(asked));
}

TEST(SearchTransfers, NoPlanWhenNothingHasSeatsOrNoStationLiesBetween) {
  RouteScript sold_out;
  const std::string x = ChangeStationsBetween("北京", "上海")[0];
  // The direct route has no page here and is refused like the other stations. A refusal counts as
  // no trains, not as a failure, which is why Failure stays empty.
  sold_out.Set("北京", x, kDay, {Train("F1", "北京", x, "08:00", "10:00", "02:00", kSoldOut)});
  const TransferSearch none = Search(sold_out, Request());
  EXPECT_TRUE(none.Plans.empty());
  EXPECT_TRUE(none.Direct.empty());
  EXPECT_FALSE(none.Failure);
  // No seated first leg at X: its second legs are not asked.
  EXPECT_EQ(std::count(sold_out.asked.begin(), sold_out.asked.end(), x + "-上海 7"), 0);

  RouteScript unlisted;
  TransferSearchRequest request = Request();
  request.Route.From = Gbk("北京南");
  const TransferSearch nowhere = Search(unlisted, request);
  EXPECT_TRUE(nowhere.Stations.empty());
  EXPECT_EQ(nowhere.Requests, 1u);  // the direct query alone
}

// A second between the requests to a service elsewhere, none on this machine.
TEST(SearchTransfers, PacesByWhereTheServiceIs) {
  for (const char* service : {"http://kyfw.example.cn", "http://127.0.0.1:1"}) {
    TwoStations railway;
    StillPacingClock clock;
    const TransferSearch search = SearchTransfers(railway.script.Post(), service, Request(), clock, nullptr, {});
    // Pauses lie between requests, so there is one fewer than requests. The subtraction is
    // unsigned and relies on at least one request having been made. The scripted post ignores the
    // address, which only decides the pace.
    const std::vector<milliseconds> expected =
        std::string_view(service).starts_with("http://127") ? std::vector<milliseconds>{}
                                                            : std::vector<milliseconds>(search.Requests - 1, milliseconds{1000});
    EXPECT_EQ(clock.sleeps, expected) << service;
  }
}

TEST(SearchTransfers, AFailingServiceEndsTheSearch) {
  StillPacingClock clock;
  std::size_t posts = 0;
  // Throws on the direct query, the first one sent. The failed request still counts in Requests,
  // and no change station is tried after it.
  const FormPost failing = [&](const std::string&, const std::string&) -> std::string {
    ++posts;
    throw PostFailure("Connection refused");
  };
  const TransferSearch search = SearchTransfers(failing, "http://127.0.0.1:1", Request(), clock, nullptr, {});
  ASSERT_TRUE(search.Failure);
  EXPECT_EQ(search.Failure->Kind, QueryFailureKind::kExchangeFailed);
  EXPECT_EQ(posts, 1u);
  EXPECT_EQ(search.Requests, 1u);
}

// Every first leg arrives late, so that each station would take three queries: the search stops
// at its budget, counted where the requests arrive.
TEST(SearchTransfers, NeverAsksMoreThanItsBudgetCountedAtTheServer) {
  test::ScriptedServer server;
  // The same page answers every query. L1 arrives at 23:00, so a change may fall on either side of
  // midnight and a station takes the first leg, the same day and the next day. No plan comes of
  // it, as L1 leaves again at 20:00, three hours too early or 21 hours later.
  const std::string late = Page({Train("L1", "北京", "上海", "20:00", "23:00", "03:00")});
  for (int i = 0; i < 30; ++i) server.Enqueue({test::MakeReply(late)});
  FormPostClient client;
  std::vector<std::pair<std::size_t, std::size_t>> progress;
  // The search gets a real clock here but is not slowed, since the server runs on this machine.
  const TransferSearch search = SearchTransfers(
      [&](const std::string& body, const std::string& url) { return client.PostForm(body, url); }, server.BaseUrl(),
      Request(), SystemPacingClock(), nullptr,
      [&](std::size_t done, std::size_t total, const TransferQuery&) { progress.emplace_back(done, total); });
  EXPECT_EQ(server.Requests().size(), kTransferRequestBudget);
  EXPECT_EQ(search.Requests, kTransferRequestBudget);
  EXPECT_TRUE(search.BudgetSpent);
  // Progress is reported once for each request, and the total never falls behind the number done,
  // even where later queries turn up during the search.
  ASSERT_EQ(progress.size(), kTransferRequestBudget);
  for (const auto& [done, total] : progress) EXPECT_LE(done, total);
  EXPECT_EQ(progress.back().first, kTransferRequestBudget);
}

}  // namespace
}  // namespace morvane
