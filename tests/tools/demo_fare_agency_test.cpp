/*
 * Runs the demo service's fare and agency answers through the parsers the client uses. A test
 * builds a form body with the client's own body builders, Answer() parses it and passes the fields
 * to the form handler, and the resulting page is converted to working text and cut into cells.
 * Train codes mostly come from the remaining-ticket page, so the fare answers are held to what
 * that page lists. Expected texts are UTF-8 while the parsers see ANSI text, hence the conversions
 * on both sides. The final test repeats the trip over HTTP and compares it with pages built in
 * process.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "demo_service/agency_data.h"
#include "demo_service/demo_service.h"
#include "demo_service/fare_data.h"
#include "demo_service/form_fields.h"
#include "demo_service/railway_model.h"
#include "demo_service/service_clock.h"
#include "queries/station_list.h"
#include "demo_service/remaining_ticket_data.h"
#include "queries/agency_query.h"
#include "queries/fare_query.h"
#include "queries/province_table.h"
#include "queries/remaining_ticket_query.h"
#include "queries/ticket_service.h"
#include "web/form_post_client.h"
#include "web/text_primitives.h"

namespace morvane::demo {
namespace {

// What the client parses: the answer as working text, trimmed.
std::string Working(const std::string& page_utf8) { return TrimBlanks(AnsiFromUtf8(page_utf8)); }

// The way back from working text, needed before a parsed cell can be compared with a UTF-8
// literal.
std::string Utf8(const std::string& working) { return Utf8FromAnsi(working); }

// Converts before it encodes: the percent escapes must stand for the ANSI bytes, and the reverse
// order would escape the UTF-8 ones.
std::string Encoded(const std::string& utf8) { return EncodeQueryValue(AnsiFromUtf8(utf8)); }

// The body the client posts for a fare; texts in UTF-8.
std::string FareBody(const std::string& from, const std::string& to, const std::string& train,
                     const std::string& month = "05", const std::string& day = "05") {
  // The stations go in percent-encoded, the train code merely converted. If BuildFareBody changes
  // which arguments it expects encoded, this call has to follow.
  return BuildFareBody(month, day, Encoded(from), Encoded(to), AnsiFromUtf8(train));
}

// Unlike the stations of a fare, both names are passed on without being encoded here.
std::string AgencyBody(const std::string& province, const std::string& city) {
  return BuildAgencyBody(AnsiFromUtf8(province), AnsiFromUtf8(city));
}

// Takes the form handler as a pointer so that fares and agencies share one path. A body that
// cannot be parsed is recorded with EXPECT, since ASSERT needs a void function, and gives an empty
// answer to the caller.
std::string Answer(std::string (*answer)(const FormFields&), const std::string& body) {
  const auto fields = ParseFormFields(body);
  EXPECT_TRUE(fields.has_value()) << body;
  return fields ? answer(*fields) : std::string();
}

// A price cell in half yuan, berths in order; nothing when it is not of the form "123.5/124.0".
std::optional<std::vector<int>> Prices(const std::string& cell) {
  // Half yuan keep the prices whole numbers, so comparisons are exact: "123.5/124.0" becomes 247
  // and 248.
  std::vector<int> halves;
  std::size_t start = 0;
  for (;;) {
    // Behind the last slash find() gives npos, which min() turns into the cell's size; that value
    // also ends the loop below. An empty cell or a trailing slash leaves an empty price, which has
    // no dot and is rejected.
    const std::size_t end = std::min(cell.find('/', start), cell.size());
    const std::string price = cell.substr(start, end - start);
    const std::size_t dot = price.find('.');
    // Wants at least one character before the dot and exactly one behind it: ".5", "5" and "5.00"
    // all fail.
    if (dot == 0 || dot == std::string::npos || dot + 2 != price.size()) return std::nullopt;
    // The first character that is no digit has to be the dot, which rules out signs, blanks and
    // letters before stoi() sees them.
    if (price.find_first_not_of("0123456789") != dot) return std::nullopt;
    if (price[dot + 1] != '0' && price[dot + 1] != '5') return std::nullopt;
    halves.push_back(std::stoi(price.substr(0, dot)) * 2 + (price[dot + 1] == '5' ? 1 : 0));
    if (end == cell.size()) return halves;
    start = end + 1;
  }
}

// The train codes of the remaining-ticket page.
struct PageTrains {
  // Runs parallel to rows: codes[t] is the train of rows[t], and the fare test uses one index for
  // both.
  std::vector<std::string> codes;
  std::vector<RemainingTicketRow> rows;
};

PageTrains TrainsOfRemainingPage(const std::string& from, const std::string& to) {
  // The moment is fixed at minute 480 of 1 May 2031 rather than taken from the clock, so the
  // listing is not tied to the day of the run. Month and day 5, 5 match the defaults of
  // FareBody().
  const std::string page = BuildRemainingTicketPage(from, to, 5, 5, MinuteOf(CivilDate{2031, 5, 1}, 8 * 60));
  PageTrains trains;
  trains.rows = ParseRemainingTicketAnswer(Working(page)).Rows;
  for (const RemainingTicketRow& row : trains.rows) {
    const std::string code = TrainCodeOfCaption(row[kFirstShownCell]);
    // A caption that yields no code stands for itself, so codes keeps one entry per row.
    trains.codes.push_back(Utf8(code.empty() ? row[kFirstShownCell] : code));
  }
  return trains;
}

// Fare cells 5 to 12 and the seat columns of the remaining-ticket row that match them.
constexpr int kFirstPriceCell = 5;
// Price cell 5 + i and seat cell 8 + i belong to the same class for i from 0 to 7. Fare cell 7,
// for example, goes with seat cell 10 and holds kBerths[2] = 3 prices. Moving one start without
// the other would pair different classes.
constexpr int kFirstSeatCell = 8;
constexpr int kPriceCells = 8;
// Berths per price cell: hard sleeper upper/middle/lower, soft and deluxe sleeper upper/lower.
constexpr int kBerths[kPriceCells] = {1, 1, 3, 2, 1, 1, 1, 2};

struct FareCase {
  const char* from;
  const char* to;
};

class FarePageTest : public ::testing::TestWithParam<FareCase> {};

// Asks for the fare of each train listed between the two stations. The answer must repeat the
// train and stations, show prices for exactly the classes the remaining-ticket row carries, and
// let them rise from class to class.
TEST_P(FarePageTest, EveryListedTrainHasOrderedPricesForTheClassesItCarries) {
  const FareCase& c = GetParam();
  const PageTrains trains = TrainsOfRemainingPage(c.from, c.to);
  ASSERT_GE(trains.codes.size(), 1u);

  // Coach classes from hard seat to deluxe sleeper, high-speed seats from second class to special.
  const std::vector<int> coach_chain{5, 6, 7, 8, 12};
  // Listed backwards because second class stands in cell 11 and the dearer classes in front of it.
  const std::vector<int> high_speed_chain{11, 10, 9};
  for (std::size_t t = 0; t < trains.codes.size(); ++t) {
    const std::string& code = trains.codes[t];
    SCOPED_TRACE(code);
    const std::string page = Answer(&AnswerFareForm, FareBody(c.from, c.to, code));
    ASSERT_NE(page, kRefusedAnswer);
    const auto cells = ParseFareAnswer(Working(page));
    ASSERT_TRUE(cells.has_value()) << page;
    // Asserted before cells are read by index; the price loop goes as far as cell 5 + 7 = 12.
    ASSERT_GE(cells->size(), kFareCellCount);
    // With position 0, rfind() can match at the very start alone, so this is a prefix test.
    EXPECT_EQ((*cells)[0].rfind("addRow", 0), 0u);
    EXPECT_EQ(Utf8((*cells)[2]), code);
    EXPECT_EQ(Utf8((*cells)[3]), c.from);
    EXPECT_EQ(Utf8((*cells)[4]), c.to);

    std::map<int, std::vector<int>> prices;
    for (int i = 0; i < kPriceCells; ++i) {
      const std::string& cell = (*cells)[static_cast<std::size_t>(kFirstPriceCell + i)];
      // Any value but "--" counts as carried, so a class that is sold out still needs its price.
      const bool carried = trains.rows[t][static_cast<std::size_t>(kFirstSeatCell + i)] != "--";
      if (!carried) {
        EXPECT_EQ(cell, "--") << "cell " << kFirstPriceCell + i;
        continue;
      }
      const auto halves = Prices(cell);
      ASSERT_TRUE(halves.has_value()) << "cell " << kFirstPriceCell + i << ": " << cell;
      ASSERT_EQ(halves->size(), static_cast<std::size_t>(kBerths[i])) << cell;
      // Classes not carried get no entry, and the chain walk below skips them by that.
      prices[kFirstPriceCell + i] = *halves;
    }
    // Without this a train with no priced class would pass the order checks with nothing compared.
    ASSERT_FALSE(prices.empty());

    for (const auto* chain : {&coach_chain, &high_speed_chain}) {
      // Starting from 0 makes the first price positive as well. The value carries over from cell
      // to cell, so berths must rise within a class and the next class must start above the last
      // berth: after 400, 412, 424 in cell 7, cell 8 has to begin above 424.
      int previous = 0;
      for (const int cell : *chain) {
        if (prices.count(cell) == 0) continue;
        for (const int price : prices[cell]) {
          EXPECT_GT(price, previous) << "cell " << cell;
          previous = price;
        }
      }
    }

  }
}

INSTANTIATE_TEST_SUITE_P(StationPairs, FarePageTest,
                         ::testing::Values(FareCase{"北京", "上海"}, FareCase{"上海", "北京"},
                                           FareCase{"石家庄", "太原"}, FareCase{"成都", "重庆"}));

// Over the same kilometres faster trains charge more for the same class: hard seats from the
// plain trains to Z, second class from C and D to G.
TEST(FarePage, FasterKindsChargeMoreOverTheSameDistance) {
  std::map<TrainKind, Train> one_of_kind;
  // emplace() leaves an existing entry alone, so the first train of each kind is kept. A kind the
  // model does not have makes at() throw below.
  for (const Train& train : DemoRailway().Trains()) one_of_kind.emplace(train.kind, train);
  for (const int km : {300, 2500}) {
    std::int64_t previous = 0;
    for (const TrainKind kind : {TrainKind::kPlain, TrainKind::kK, TrainKind::kT, TrainKind::kZ}) {
      // Works on a copy stripped to one class, so the cheapest fare is that class's fare. With its
      // own seats a train could answer with some cheaper class, and the kinds would no longer be
      // compared like for like.
      Train with_hard_seats = one_of_kind.at(kind);
      with_hard_seats.seats = {};
      with_hard_seats.seats[kHardSeat] = true;
      const std::int64_t halves = CheapestFareHalves(with_hard_seats, km);
      EXPECT_GT(halves, previous) << km << " km, kind " << static_cast<int>(kind);
      previous = halves;
    }
    // Starts again, since second class is compared among C, D and G and not with the hard seats
    // above.
    previous = 0;
    for (const TrainKind kind : {TrainKind::kC, TrainKind::kD, TrainKind::kG}) {
      Train second_class = one_of_kind.at(kind);
      second_class.seats = {};
      second_class.seats[kSecondClass] = true;
      const std::int64_t halves = CheapestFareHalves(second_class, km);
      EXPECT_GT(halves, previous) << km << " km, kind " << static_cast<int>(kind);
      previous = halves;
    }
  }
}

TEST(FarePage, IsDeterministicAndKeepsItsPricesOnEveryDay) {
  const std::string train = TrainsOfRemainingPage("北京", "上海").codes.front();
  const std::string first = Answer(&AnswerFareForm, FareBody("北京", "上海", train));
  EXPECT_EQ(first, Answer(&AnswerFareForm, FareBody("北京", "上海", train)));
  const std::string other_day = Answer(&AnswerFareForm, FareBody("北京", "上海", train, "12", "31"));
  // The page text has to change with the date while the parsed cells stay equal, so the date may
  // show only outside the cells that ParseFareAnswer() returns.
  EXPECT_NE(other_day, first);
  EXPECT_EQ(ParseFareAnswer(Working(other_day)), ParseFareAnswer(Working(first)));
}

struct FareFormCase {
  const char* name;
  const char* from;
  const char* to;
  const char* train;  // "*": the first train of the 北京 to 上海 page
  const char* month;
  const char* day;
  bool answered;
};

class FareFormTest : public ::testing::TestWithParam<FareFormCase> {};

TEST_P(FareFormTest, RefusesWhatThePageDoesNotList) {
  const FareFormCase& c = GetParam();
  std::string train = c.train;
  // Looked up at run time so that no train code of the model is written into the cases.
  // OtherDirection therefore sends a train listed from 北京 to 上海 with the stations swapped, and
  // expects a refusal.
  if (train == "*") train = TrainsOfRemainingPage("北京", "上海").codes.front();
  const std::string answer = Answer(&AnswerFareForm, FareBody(c.from, c.to, train, c.month, c.day));
  if (c.answered) {
    EXPECT_TRUE(ParseFareAnswer(Working(answer)).has_value()) << answer;
  } else {
    EXPECT_EQ(answer, kRefusedAnswer);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Forms, FareFormTest,
    ::testing::Values(FareFormCase{"Listed", "北京", "上海", "*", "05", "05", true},
                      FareFormCase{"OneDigitDate", "北京", "上海", "*", "5", "9", true},
                      FareFormCase{"OtherDirection", "上海", "北京", "*", "05", "05", false},
                      FareFormCase{"UnknownTrain", "北京", "上海", "K0", "05", "05", false},
                      FareFormCase{"EmptyTrain", "北京", "上海", "", "05", "05", false},
                      FareFormCase{"UnknownStation", "火星", "上海", "*", "05", "05", false},
                      FareFormCase{"StationWithBlank", "北京 ", "上海", "*", "05", "05", false},
                      FareFormCase{"SameStations", "北京", "北京", "*", "05", "05", false},
                      FareFormCase{"MonthThirteen", "北京", "上海", "*", "13", "05", false},
                      FareFormCase{"DayZero", "北京", "上海", "*", "05", "00", false},
                      FareFormCase{"DayNotANumber", "北京", "上海", "*", "05", "5x", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FareForm, RefusesMissingFields) {
  const std::string full = FareBody("北京", "上海", TrainsOfRemainingPage("北京", "上海").codes.front());
  // The whole body must be accepted first; otherwise the refusals below would say nothing about
  // the missing field.
  ASSERT_NE(Answer(&AnswerFareForm, full), kRefusedAnswer);
  for (const char* name :
       {"nmonth2=", "nday2=", "startStation_ticketPrice=", "arriveStation_ticketPrice=", "trainCode="}) {
    std::string body = full;
    // The leading "&" keeps a name from matching the tail of a longer one. It also means that none
    // of these fields may come first in the body.
    const std::size_t at = body.find(std::string("&") + name);
    ASSERT_NE(at, std::string::npos) << name;
    // Cuts from one "&" up to the next, so "a=1&nday2=05&c=3" becomes "a=1&c=3". For the last
    // field find() gives npos, and erase() then stops at the end of the text.
    body.erase(at, body.find('&', at + 1) - at);
    EXPECT_EQ(Answer(&AnswerFareForm, body), kRefusedAnswer) << name;
  }
  EXPECT_EQ(Answer(&AnswerFareForm, ""), kRefusedAnswer);
}

// Tests the shape, two digits, a colon, two digits, and not the range of hours or minutes. The
// casts are needed because isdigit() is undefined for negative values, which bytes above 0x7F can
// be.
bool IsClock(const std::string& text) {
  return text.size() == 5 && std::isdigit(static_cast<unsigned char>(text[0])) &&
         std::isdigit(static_cast<unsigned char>(text[1])) && text[2] == ':' &&
         std::isdigit(static_cast<unsigned char>(text[3])) &&
         std::isdigit(static_cast<unsigned char>(text[4]));
}

bool EndsWith(const std::string& text, const std::string& end) {
  // The size is compared first: for a shorter text the subtraction would wrap around and compare()
  // would throw.
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Moves on by one character after each match, so overlapping matches count too: "aaa" holds "aa"
// twice.
int CountOf(const std::string& text, const std::string& what) {
  int count = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

// The parameter is a row index into ProvinceTable().
class AgencyProvinceTest : public ::testing::TestWithParam<std::size_t> {};

TEST_P(AgencyProvinceTest, EveryCityGivesCompleteRows) {
  const std::size_t row = GetParam();
  const std::string province = Utf8(TrimBlanks(ProvinceTable()[row].Province));
  const TStringArray cities = CitiesOfProvince(row);
  ASSERT_FALSE(cities.empty());
  for (const std::string& working_city : cities) {
    const std::string city = Utf8(working_city);
    SCOPED_TRACE(province + " " + city);
    const std::string page = Answer(&AnswerAgencyForm, AgencyBody(province, city));
    ASSERT_NE(page, kRefusedAnswer);
    const std::vector<AgencyRow> agencies = ParseAgencyAnswer(Working(page), "");
    ASSERT_GE(agencies.size(), 3u);
    ASSERT_LE(agencies.size(), 12u);
    // Counts the row tags in the raw page, so a row that the parser drops or splits shows up as a
    // difference.
    EXPECT_EQ(agencies.size(), static_cast<std::size_t>(CountOf(page, "<row ")));

    std::set<std::string> names;
    for (const AgencyRow& agency : agencies) {
      ASSERT_EQ(agency.size(), 4u);
      const std::string name = Utf8(agency[0]);
      const std::string address = Utf8(agency[1]);
      const std::string hours = Utf8(agency[2]);
      const std::string windows = Utf8(agency[3]);
      EXPECT_TRUE(EndsWith(name, "代售点")) << name;
      // insert() reports false for a name already seen, so no two agencies of a city may share
      // one.
      EXPECT_TRUE(names.insert(name).second) << name;
      EXPECT_EQ(address.rfind(city, 0), 0u) << address;
      EXPECT_TRUE(EndsWith(address, "号")) << address;
      EXPECT_TRUE(address.find("路") != std::string::npos || address.find("道") != std::string::npos)
          << address;
      // 5 + 1 + 5 characters, as in "08:00-17:30". Asserted because the next lines index and cut
      // the text at fixed places.
      ASSERT_EQ(hours.size(), 11u) << hours;
      EXPECT_TRUE(IsClock(hours.substr(0, 5)) && hours[5] == '-' && IsClock(hours.substr(6))) << hours;
      // Both clocks are padded to two digits, so comparing them as text gives their order in time.
      EXPECT_LT(hours.substr(0, 5), hours.substr(6)) << hours;
      EXPECT_TRUE(windows.size() == 1 && windows[0] >= '1' && windows[0] <= '4') << windows;
    }
  }
}

// The range leaves out its end, so the indexes run from 0 to size - 1, and a province added to the
// table is tested without a change here.
INSTANTIATE_TEST_SUITE_P(ProvinceTable, AgencyProvinceTest,
                         ::testing::Range<std::size_t>(0, ProvinceTable().size()));

TEST(AgencyPage, AddressFilterKeepsTheRowsWhoseAddressContainsIt) {
  const std::string page = Working(*BuildAgencyPage("广东", "广州"));
  const std::vector<AgencyRow> all = ParseAgencyAnswer(page, "");
  ASSERT_GE(all.size(), 3u);
  const std::string road = AnsiFromUtf8("路");
  // Taken from the page itself, so this filter is certain to match at least one row.
  const std::string own_address = all[1][1];
  const std::string missing = AnsiFromUtf8("不存在的大街");
  for (const std::string& filter : {own_address, road, AnsiFromUtf8("广州市"), missing}) {
    // The expected rows come from a plain search over the unfiltered result, which also fixes that
    // filtering keeps the page's order.
    std::vector<AgencyRow> expected;
    for (const AgencyRow& agency : all) {
      if (agency[1].find(filter) != std::string::npos) expected.push_back(agency);
    }
    EXPECT_EQ(ParseAgencyAnswer(page, filter), expected) << Utf8(filter);
  }
  // The addresses begin with the city, so this filter has to keep all rows.
  EXPECT_EQ(ParseAgencyAnswer(page, AnsiFromUtf8("广州市")).size(), all.size());
  EXPECT_TRUE(ParseAgencyAnswer(page, missing).empty());
  EXPECT_FALSE(ParseAgencyAnswer(page, own_address).empty());
}

TEST(AgencyPage, IsDeterministicPerCity) {
  EXPECT_EQ(BuildAgencyPage("河北", "秦皇岛"), BuildAgencyPage("河北", "秦皇岛"));
  EXPECT_NE(BuildAgencyPage("河北", "秦皇岛"), BuildAgencyPage("河北", "唐山"));
}

struct AgencyFormCase {
  const char* name;
  const char* province;
  const char* city;
  bool answered;
};

// The cases also fix which parts of a city's name are enough: the beginning is (延边), while a
// middle part (家庄), a leading blank or a city of another province is refused.
class AgencyFormTest : public ::testing::TestWithParam<AgencyFormCase> {};

TEST_P(AgencyFormTest, AnswersOnlyTheTablePairs) {
  const AgencyFormCase& c = GetParam();
  const std::string answer = Answer(&AnswerAgencyForm, AgencyBody(c.province, c.city));
  if (c.answered) {
    EXPECT_GE(ParseAgencyAnswer(Working(answer), "").size(), 3u) << answer;
  } else {
    EXPECT_EQ(answer, kRefusedAnswer);
  }
}

// 秦皇岛 stands behind a blank in the table; the city list trims it.
INSTANTIATE_TEST_SUITE_P(Forms, AgencyFormTest,
                         ::testing::Values(AgencyFormCase{"Municipality", "北京", "北京", true},
                                           AgencyFormCase{"TrimmedCity", "河北", "秦皇岛", true},
                                           AgencyFormCase{"CityWithBlank", "河北", " 秦皇岛", false},
                                           AgencyFormCase{"UnknownCity", "河北", "火星", false},
                                           AgencyFormCase{"CityOfOtherProvince", "河北", "太原", false},
                                           AgencyFormCase{"BeginningOfCityName", "吉林", "延边", true},
                                           AgencyFormCase{"CityWithoutItsEnding", "海南", "三亚", true},
                                           AgencyFormCase{"StationOfAPrefecture", "云南", "楚雄", true},
                                           AgencyFormCase{"MiddleOfCityName", "河北", "家庄", false},
                                           AgencyFormCase{"UnknownProvince", "火星", "北京", false},
                                           AgencyFormCase{"ProvinceAsCity", "河北", "河北", false},
                                           AgencyFormCase{"EmptyCity", "北京", "", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A station search sends the beginning of a city's name; it gets that city's agencies.
TEST(AgencyPage, TheBeginningOfACityNameGivesThatCity) {
  const std::pair<const char*, const char*> names[] = {{"延边", "延边朝鲜族自治州"}, {"三亚", "三亚市"}, {"昌吉", "昌吉回族自治州"}};
  for (const auto& [beginning, whole] : names) {
    const auto province = ProvinceOfCity(AnsiFromUtf8(beginning));
    ASSERT_TRUE(province.has_value()) << beginning;
    const auto by_beginning = BuildAgencyPage(Utf8(*province), beginning);
    ASSERT_TRUE(by_beginning.has_value()) << beginning;
    // Compares the complete page texts, not just the parsed rows, so the page may not depend on
    // how much of the name was sent.
    EXPECT_EQ(by_beginning, BuildAgencyPage(Utf8(*province), whole)) << beginning;
  }
}

TEST(AgencyForm, RefusesMissingFields) {
  EXPECT_EQ(Answer(&AnswerAgencyForm, "province=%E5%8C%97%E4%BA%AC"), kRefusedAnswer);
  EXPECT_EQ(Answer(&AnswerAgencyForm, "city=%E5%8C%97%E4%BA%AC"), kRefusedAnswer);
  EXPECT_EQ(Answer(&AnswerAgencyForm, ""), kRefusedAnswer);
  // The same value in both fields is answered, which shows that the refusals above come from the
  // missing field and not from the way the value is encoded.
  EXPECT_NE(Answer(&AnswerAgencyForm, "province=%E5%8C%97%E4%BA%AC&city=%E5%8C%97%E4%BA%AC"), kRefusedAnswer);
}

TEST(DemoServiceHttp, AnswersFaresAndAgenciesOverHttp) {
  DemoService service;
  // Port 0 lets the system pick a free port, so BaseUrl() is read after Start().
  service.Start("127.0.0.1", 0);
  FormPostClient client;
  const std::string fare_url = service.BaseUrl() + std::string(kTicketPricePath);
  const std::string agency_url = service.BaseUrl() + std::string(kSellTicketStationPath);

  const std::string train = TrainsOfRemainingPage("北京", "上海").codes.front();
  // PostForm() already returns working text, so its result is trimmed but not converted; Working()
  // is for the pages built in process.
  const std::string fare = TrimBlanks(client.PostForm(FareBody("北京", "上海", train), fare_url));
  const auto cells = ParseFareAnswer(fare);
  ASSERT_TRUE(cells.has_value()) << Utf8(fare);
  EXPECT_EQ(Utf8((*cells)[2]), train);
  EXPECT_EQ(cells, ParseFareAnswer(Working(*BuildFarePage("北京", "上海", 5, 5, train))));
  // A refusal arrives as an ordinary answer text, so the client returns it just like a page.
  EXPECT_EQ(TrimBlanks(client.PostForm(FareBody("北京", "上海", "K0"), fare_url)), kRefusedAnswer);

  const std::string agencies = TrimBlanks(client.PostForm(AgencyBody("河北", "秦皇岛"), agency_url));
  const std::vector<AgencyRow> rows = ParseAgencyAnswer(agencies, "");
  EXPECT_GE(rows.size(), 3u);
  // The rows fetched over HTTP must equal those of the page built directly, so the transfer and
  // its conversions may not alter a cell.
  EXPECT_EQ(rows, ParseAgencyAnswer(Working(*BuildAgencyPage("河北", "秦皇岛")), ""));
  EXPECT_EQ(TrimBlanks(client.PostForm(AgencyBody("河北", "太原"), agency_url)), kRefusedAnswer);
}

}  // namespace
}  // namespace morvane::demo
