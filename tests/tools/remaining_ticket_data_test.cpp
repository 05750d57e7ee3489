/*
 * Checks the generated remaining-ticket pages by reading them back through the client's own parser
 * and comparing the rows with the railway model. The clock is an argument in each check, so
 * results do not depend on the day the tests run. Pages are built in UTF-8, converted for the
 * parser, and the parsed cells are converted back before they meet Chinese literals. Later tests
 * go one layer up, posting form bodies to the service to see which queries it answers or refuses,
 * then check form decoding and route lookup by themselves.
 */
#include "demo_service/remaining_ticket_data.h"

#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "demo_service/demo_routes.h"
#include "demo_service/form_fields.h"
#include "demo_service/railway_model.h"
#include "demo_service/seat_sales.h"
#include "demo_service/service_clock.h"
#include "queries/remaining_ticket_query.h"
#include "queries/ticket_service.h"
#include "web/text_primitives.h"

namespace morvane::demo {
namespace {

// Conversion comes before trimming and parsing because the parser works on the converted bytes.
// Its caption and cells stay in that encoding, so pass them through Utf8() before comparing them
// with non-ASCII literals.
RemainingTicketAnswer ParsePage(const std::string& page_utf8) {
  return ParseRemainingTicketAnswer(TrimBlanks(AnsiFromUtf8(page_utf8)));
}

std::string Utf8(const std::string& working) { return Utf8FromAnsi(working); }

// Turns "HH:MM" into minutes: "07:45" gives 7 * 60 + 45 = 465. The hours are not capped at 23,
// since trip durations come through here too.
int Minutes(const std::string& clock) {
  EXPECT_EQ(clock.size(), 5u) << clock;
  EXPECT_EQ(clock[2], ':') << clock;
  return std::stoi(clock.substr(0, 2)) * 60 + std::stoi(clock.substr(3, 2));
}

// Each search resumes one character after the last hit, so overlapping matches count: "aa" occurs
// twice in "aaa".
int CountOf(const std::string& text, const std::string& what) {
  int count = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

struct PageCase {
  const char* from;
  const char* to;
  int month;
  int day;
};

// 08:00 on 1 May 2031: the pages below are for days on sale.
const ClockMinute kNow = MinuteOf(CivilDate{2031, 5, 1}, 8 * 60);

class GeneratedPageTest : public ::testing::TestWithParam<PageCase> {};

TEST_P(GeneratedPageTest, ParsesIntoCompleteRowsOfTheRailwaysTrains) {
  const PageCase& c = GetParam();
  const std::string page = BuildRemainingTicketPage(c.from, c.to, c.month, c.day, kNow);
  // Measured after conversion, because the byte count of Chinese text depends on the encoding and
  // the parser sees the converted form.
  ASSERT_GE(AnsiFromUtf8(page).size(), kMinimumRowAnswerLength);

  const RemainingTicketAnswer answer = ParsePage(page);
  ASSERT_TRUE(answer.RowsParsed);
  ASSERT_GE(answer.Rows.size(), 1u);
  // Counting the calls in the raw page shows up any row the parser dropped or invented.
  EXPECT_EQ(answer.Rows.size(), static_cast<std::size_t>(CountOf(page, "parent.mygrid.addRow(")));
  // Month and day are padded to two digits, and the train total in the caption must agree with the
  // rows parsed, not just with itself.
  EXPECT_EQ(Utf8(answer.Caption), std::string(c.from) + "至" + c.to + " " +
                                      (c.month < 10 ? "0" : "") + std::to_string(c.month) + "月" +
                                      (c.day < 10 ? "0" : "") + std::to_string(c.day) + "日 余票信息（共" +
                                      std::to_string(answer.Rows.size()) + "趟列车）");

  const std::set<std::string> seat_words{"有", "无", "--"};
  std::set<std::string> codes;
  for (const RemainingTicketRow& row : answer.Rows) {
    // Stops the test on a wrong width, since cells up to index 17 are read below. Cell 2 is the
    // caption, 3 and 4 the stations, 5 to 7 the times, 8 to 16 the seats and 17 the train code.
    ASSERT_EQ(row.size(), 18u);
    const std::string caption = Utf8(row[2]);
    const std::string code = Utf8(row[17]);
    EXPECT_EQ(caption.find('^'), std::string::npos) << caption;
    const Train* train = DemoRailway().FindTrain(code);
    ASSERT_NE(train, nullptr) << caption;
    EXPECT_EQ(caption, train->Caption());
    codes.insert(code);
    EXPECT_EQ(Utf8(row[3]), c.from);
    EXPECT_EQ(Utf8(row[4]), c.to);
    const int departure = Minutes(row[5]);
    const int arrival = Minutes(row[6]);
    const int duration = Minutes(row[7]);
    EXPECT_LT(departure, 24 * 60);
    // Arrival is a time of day, so whole days drop out: leaving 22:30 (1350) with a duration of
    // 10:00 (600) gives 1950, and 1950 % 1440 = 510, which is 08:30.
    EXPECT_EQ((departure + duration) % (24 * 60), arrival) << caption;
    for (int cell = 8; cell <= 16; ++cell) {
      const std::string seat = Utf8(row[cell]);
      const bool number = !seat.empty() && seat.find_first_not_of("0123456789") == std::string::npos;
      EXPECT_TRUE(number || seat_words.count(seat) == 1) << caption << " cell " << cell << ": " << seat;
      // "--" means the train does not carry that kind of seat, which differs from sold out. Seat
      // flag 0 belongs to cell 8, hence the offset.
      EXPECT_EQ(seat == "--", !train->seats[static_cast<std::size_t>(cell - 8)]) << caption << " cell " << cell;
    }
    // Standing tickets go with hard seats: the fare list prices them alike.
    EXPECT_EQ(Utf8(row[8]) == "--", Utf8(row[16]) == "--") << caption;
  }
  EXPECT_EQ(codes.size(), answer.Rows.size()) << "train codes repeat";
}

// 30 April is the day before kNow, yet its page must still have rows: building a page does not
// check the sale period, the form handler does.
INSTANTIATE_TEST_SUITE_P(StationPairs, GeneratedPageTest,
                         ::testing::Values(PageCase{"北京", "上海", 5, 5}, PageCase{"上海", "北京", 5, 15},
                                           PageCase{"石家庄", "太原", 5, 1}, PageCase{"哈尔滨", "昆明", 5, 2},
                                           PageCase{"成都", "重庆", 4, 30}));

TEST(GeneratedPage, SameTrainsOnEveryDaySeatsByDay) {
  const std::string first = BuildRemainingTicketPage("石家庄", "太原", 5, 5, kNow);
  EXPECT_EQ(first, BuildRemainingTicketPage("石家庄", "太原", 5, 5, kNow));
  const std::string other_day = BuildRemainingTicketPage("石家庄", "太原", 5, 3, kNow);
  EXPECT_NE(first, other_day);
  const auto a = ParsePage(first).Rows;
  const auto b = ParsePage(other_day).Rows;
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    for (int cell = 2; cell <= 7; ++cell) EXPECT_EQ(a[i][cell], b[i][cell]);
  }
}

// Seats only sell as the day nears, bar returned tickets; once a train has left none are sold.
TEST(GeneratedPage, SeatsSellAsTheDayNears) {
  // 有 gives no number, so it is weighed as 100 to make totals comparable; 无 counts as nothing.
  const auto count = [](const std::string& cell) { return cell == "无" ? 0 : cell == "有" ? 100 : std::stoi(cell); };
  const auto seats = [&](ClockMinute now) {
    int total = 0;
    for (const auto& row : ParsePage(BuildRemainingTicketPage("石家庄", "太原", 5, 5, now)).Rows) {
      for (int cell = 8; cell <= 16; ++cell) {
        // Kinds of seat the train lacks are skipped, as std::stoi would throw on "--". The dashes
        // are ASCII, so this comparison needs no conversion.
        if (row[cell] != "--") total += count(Utf8(row[cell]));
      }
    }
    return total;
  };
  // Travel day stays fixed while the clock moves in minutes: 14 days before, 7 days before, 300
  // minutes (five hours) before, and one day after.
  const ClockMinute day = MinuteOf(CivilDate{2031, 5, 5});
  const int early = seats(day - 14 * 1440);
  const int week = seats(day - 7 * 1440);
  const int eve = seats(day - 300);
  EXPECT_GT(early, week);
  EXPECT_GT(week, eve);
  EXPECT_EQ(seats(day + 1440), 0);
}

TEST(GeneratedPage, SameStationOrNoTrainGivesShortAnswerWithoutTrains) {
  const RemainingTicketAnswer same = ParsePage(BuildRemainingTicketPage("北京", "北京", 5, 5, kNow));
  EXPECT_FALSE(same.RowsParsed);
  EXPECT_EQ(Utf8(same.Caption), "北京至北京 05月05日,列车余票信息暂无");
  // Confirms the premise first: if the railway model gains a train between these two stations, the
  // test stops here and another pair is needed.
  ASSERT_TRUE(DemoRailway().TrainsBetween(*DemoRailway().StationIndex("阿克苏"), *DemoRailway().StationIndex("遵化")).empty());
  const RemainingTicketAnswer none = ParsePage(BuildRemainingTicketPage("阿克苏", "遵化", 5, 5, kNow));
  EXPECT_FALSE(none.RowsParsed);
  EXPECT_EQ(Utf8(none.Caption), "阿克苏至遵化 05月05日,列车余票信息暂无");
}

struct QueryDateCase {
  int month;
  int day;
  const char* now;
  CivilDate date;
};

// The day of a query is the nearest with that month and day, across the turn of the year too.
TEST(GeneratedPage, QueryDateIsTheNearestSuchDay) {
  // From 20 February 2031, 29 February 2032 is 374 days ahead while that of 2028 is 1087 days
  // back, so the later one wins. From 2 January 2032, 30 December is 3 days back against 363
  // ahead.
  const QueryDateCase cases[] = {
      {5, 5, "2031-05-01T08:00", {2031, 5, 5}},
      {1, 3, "2031-12-25T08:00", {2032, 1, 3}},
      {12, 30, "2032-01-02T08:00", {2031, 12, 30}},
      {2, 29, "2031-02-20T08:00", {2032, 2, 29}},
  };
  for (const QueryDateCase& c : cases) EXPECT_EQ(QueryDate(c.month, c.day, *ParseClockMinute(c.now)), c.date) << c.now;
}

// sale_opens is a minute of the day, so 20 * 60 + 30 is 20:30.
struct SaleDayCase {
  const char* now;
  int sale_opens;
  int month;
  int day;
  bool on_sale;
};

// Today and the 13 days after it are on sale all day; the 14th goes on sale at the opening;
// past days never are. Off sale, the service refuses the query.
TEST(GeneratedPage, SellsTheDaysOnSaleAndRefusesTheOthers) {
  // Cases sit in pairs around each limit. With an 08:00 opening on 1 May, 15 May is the 14th day
  // after: refused at 07:59, sold at 08:00. From 25 December the 14th day is 8 January, so 9
  // January is refused.
  const SaleDayCase cases[] = {
      {"2031-05-01T00:00", 8 * 60, 5, 1, true},   {"2031-05-01T07:59", 8 * 60, 5, 14, true},
      {"2031-05-01T07:59", 8 * 60, 5, 15, false}, {"2031-05-01T08:00", 8 * 60, 5, 15, true},
      {"2031-05-01T23:59", 8 * 60, 5, 16, false}, {"2031-05-01T08:00", 8 * 60, 4, 30, false},
      {"2031-05-01T20:29", 20 * 60 + 30, 5, 15, false}, {"2031-05-01T20:30", 20 * 60 + 30, 5, 15, true},
      {"2031-12-25T08:00", 8 * 60, 1, 8, true},    {"2031-12-25T08:00", 8 * 60, 1, 9, false},
  };
  for (const SaleDayCase& c : cases) {
    SCOPED_TRACE(std::string(c.now) + " " + std::to_string(c.month) + "-" + std::to_string(c.day));
    const ClockMinute now = *ParseClockMinute(c.now);
    const auto date = QueryDate(c.month, c.day, now);
    ASSERT_TRUE(date.has_value());
    // The rule is checked directly and then through a whole request, so the two cannot drift
    // apart.
    EXPECT_EQ(OnSale(*date, now, c.sale_opens), c.on_sale);
    const std::string body = "nmonth3=" + std::to_string(c.month) + "&nday3=" + std::to_string(c.day) +
                             "&startStation_ticketLeft=%E5%8C%97%E4%BA%AC&arriveStation_ticketLeft=%E4%B8%8A%E6%B5%B7";
    const std::string answer = AnswerRemainingTicketForm(*ParseFormFields(body), ServiceTime(now, c.sale_opens));
    if (c.on_sale) {
      // The floor of 40 rows depends on how many trains the model runs from 北京 to 上海; thinning
      // that timetable can fail this check.
      EXPECT_GE(ParsePage(answer).Rows.size(), 40u);
    } else {
      EXPECT_EQ(answer, kRefusedAnswer);
    }
  }
}

// The name becomes the test's suffix, so it must be unique and made of letters and digits.
struct FormCase {
  const char* name;
  const char* body;
  bool answered;
};

class RemainingTicketFormTest : public ::testing::TestWithParam<FormCase> {};

TEST_P(RemainingTicketFormTest, RefusesMalformedRequests) {
  const auto fields = ParseFormFields(GetParam().body);
  // Every body here splits and decodes properly, even the empty one, so a refusal must come from
  // the ticket handler. For instance, "+" decodes to a blank, and the station name with that blank
  // at its end is not accepted.
  ASSERT_TRUE(fields.has_value());
  // The answered cases ask for 5 and 9 May, well inside the 13 days after kNow, so the hour at
  // which sales open does not affect them.
  const std::string answer = AnswerRemainingTicketForm(*fields, kNow);
  if (GetParam().answered) {
    EXPECT_TRUE(ParsePage(answer).RowsParsed);
  } else {
    EXPECT_EQ(answer, kRefusedAnswer);
  }
}

// 北京 = %E5%8C%97%E4%BA%AC, 上海 = %E4%B8%8A%E6%B5%B7.
INSTANTIATE_TEST_SUITE_P(
    Forms, RemainingTicketFormTest,
    ::testing::Values(
        FormCase{"Full", "lx=0&nmonth3=05&nday3=05&startStation_ticketLeft=%E5%8C%97%E4%BA%AC&arriveStation_ticketLeft=%E4%B8%8A%E6%B5%B7", true},
        FormCase{"OneDigitDay", "nmonth3=5&nday3=9&startStation_ticketLeft=%E5%8C%97%E4%BA%AC&arriveStation_ticketLeft=%E4%B8%8A%E6%B5%B7", true},
        FormCase{"UnknownStation", "nmonth3=05&nday3=05&startStation_ticketLeft=%E7%81%AB%E6%98%9F&arriveStation_ticketLeft=%E4%B8%8A%E6%B5%B7", false},
        FormCase{"StationWithBlank", "nmonth3=05&nday3=05&startStation_ticketLeft=%E5%8C%97%E4%BA%AC+&arriveStation_ticketLeft=%E4%B8%8A%E6%B5%B7", false},
        FormCase{"MissingArrival", "nmonth3=05&nday3=05&startStation_ticketLeft=%E5%8C%97%E4%BA%AC", false},
        FormCase{"MonthThirteen", "nmonth3=13&nday3=05&startStation_ticketLeft=%E5%8C%97%E4%BA%AC&arriveStation_ticketLeft=%E4%B8%8A%E6%B5%B7", false},
        FormCase{"DayZero", "nmonth3=05&nday3=00&startStation_ticketLeft=%E5%8C%97%E4%BA%AC&arriveStation_ticketLeft=%E4%B8%8A%E6%B5%B7", false},
        FormCase{"DayNotANumber", "nmonth3=05&nday3=5x&startStation_ticketLeft=%E5%8C%97%E4%BA%AC&arriveStation_ticketLeft=%E4%B8%8A%E6%B5%B7", false},
        FormCase{"Empty", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

struct DecodeCase {
  const char* encoded;
  std::optional<std::string> decoded;
};

TEST(FormFields, DecodesPercentEscapesAndPlus) {
  // Hex digits may be in either case. Decoding works on bytes and does not check UTF-8, so the
  // cut-off character "%E5%8C" still yields two bytes, while an incomplete or non-hex escape
  // yields no value.
  const DecodeCase cases[] = {
      {"%E5%8C%97%e4%ba%ac", std::string("北京")},
      {"a+b", std::string("a b")},
      {"100%25", std::string("100%")},
      {"%E5%8C", std::string("\xE5\x8C")},
      {"%E", std::nullopt},
      {"%", std::nullopt},
      {"%G0", std::nullopt},
  };
  for (const DecodeCase& c : cases) EXPECT_EQ(DecodeFormValue(c.encoded), c.decoded) << c.encoded;
}

TEST(FormFields, SplitsPairsAndKeepsFirstOfRepeatedNames) {
  // The empty piece between the two ampersands is skipped, "b=" and a bare "c" both give an empty
  // value, and the later a=2 does not replace a=1.
  const auto fields = ParseFormFields("a=1&&b=&c&a=2");
  ASSERT_TRUE(fields.has_value());
  EXPECT_EQ(*fields, (FormFields{{"a", "1"}, {"b", ""}, {"c", ""}}));
  // One bad escape rejects the whole body, not just its own field.
  EXPECT_FALSE(ParseFormFields("a=%ZZ").has_value());
}

TEST(DemoRoutes, FindsRoutesByExactPath) {
  EXPECT_NE(FindDemoRoute(kRemainingTicketPath), nullptr);
  EXPECT_EQ(FindDemoRoute("/TrainQuery/unknown.jsp"), nullptr);
  // A trailing slash makes a different path; lookup does not normalise it.
  EXPECT_EQ(FindDemoRoute(std::string(kRemainingTicketPath) + "/"), nullptr);
}

}  // namespace
}  // namespace morvane::demo
