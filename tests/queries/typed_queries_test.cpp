/*
 * Feeds scripted answers to the ticket, fare, agency and timetable queries and checks that each
 * gives rows or a failure with the right kind, step and detail. Scripted takes the place of the
 * HTTP post, and small adapters bring the four queries to one result type, so that a single table
 * of cases can drive them. Further tests read cells of ticket, fare and timetable rows as values,
 * look up the city and province of a station, and compare the text shown for a failure. Page text
 * is written in UTF-8 and handed over in GBK.
 */
#include "queries/typed_queries.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/gbk.h"
#include "support/ticket_pages.h"
#include "web/form_post_client.h"

namespace morvane {
namespace {

// Answers a post with the next answer of a script: a text (UTF-8), or a failure when it begins
// with "!" ("!cancel" a cancelled post).
FormPost Scripted(std::vector<std::string> answers, std::vector<std::string>* urls = nullptr) {
  // The counter is shared, so copies of the returned function go on through one script instead of
  // each starting over. It also lets a lambda that is not mutable advance it.
  auto next = std::make_shared<std::size_t>(0);
  return [answers = std::move(answers), next, urls](const std::string&, const std::string& url) -> std::string {
    if (urls) urls->push_back(url);
    // A query that posts more often than its script has answers gets std::out_of_range from at(),
    // so a request too many fails the test rather than passing unseen.
    const std::string& answer = answers.at((*next)++);
    // Must come before the next check, which would take "!cancel" for an ordinary failure as well.
    // The text after the "!" becomes the failure's detail.
    if (answer == "!cancel") throw PostCancelled();
    if (answer.starts_with("!")) throw PostFailure(answer.substr(1));
    return AnsiFromUtf8(answer);
  };
}

const RouteAndDay kRoute{{2031, 5, 7}, Gbk("北京"), Gbk("上海")};
// Two rows, so the ticket query reports 2; the fare tests look for G1 among them.
const std::string kTickets = test::TicketPage({test::TrainRow("G1", "--,--,无,5,--,--,有,--,--"),
                                               "K2(北京-上海),北京,上海,22:00,08:00,10:00,1,2,3,4,5,6,7,8,9"});
// One fare row. The cells with slashes hold a price for each berth: three, two and two of them.
const std::string kFares = "addRow(1,x,G1,北京,上海,1,2,3/4/5,6/7,8,9,10,11/12,13<!--";
const std::string kAgencies =
    "<?xml version='1.0' ?><rows><row id='1'><cell>1</cell><cell>东站</cell><cell>123456789某路1号^L</cell>"
    "<cell>08:00-18:00</cell><cell>2</cell></row></rows>12345parent.mygrid.parse(s,\"xml\");";
// The row inside thead is a heading and does not count, so one stop is expected. The closing tag
// in capitals is read like a small one.
const std::string kTimetable =
    "<html><table><thead><tr><th>x</th></tr></thead>\n<tr>\n<td>K1</td>\n<td>1</td>\n<td>北京</td>\n<td>10:00</td>\n"
    "<td>10:05</td>\n<td>5分</td>\n<td>1:30</td>\n<td>100</td>\n</tr>\n</TABLE>";

// Each query's failures, told apart by kind and by the exchange that failed; or its rows.
struct QueryCase {
  // GoogleTest makes the test's name of it, so it must be unique in the table and hold no blanks
  // or punctuation.
  const char* name;
  // Gives the number of rows or the failure, whichever of the four queries stands behind it.
  std::function<std::variant<std::size_t, QueryFailure>(const FormPost&)> query;
  // In the order of the posts; a fare query takes two, the tickets and then the fares.
  std::vector<std::string> answers;
  std::optional<QueryFailureKind> kind;  // nothing: rows
  // The exchange that failed. The default fits the ticket query and a fare query that gets no
  // further than its tickets; when rows are expected it is not looked at.
  QueryStep step = QueryStep::kTickets;
  std::size_t rows = 0;
  std::string detail = {};
};

std::variant<std::size_t, QueryFailure> Tickets(const FormPost& post) {
  return QueryTickets(post, "http://s", kRoute, [](std::string_view) {}, [](const TicketRow&) {});
}

// A fare query gives one row rather than a count, so success becomes 1 to fit the common result.
std::variant<std::size_t, QueryFailure> Fares(const FormPost& post, std::string_view train) {
  auto result = QueryFares(post, "http://s", kRoute, Gbk(train));
  if (auto* failure = std::get_if<QueryFailure>(&result)) return *failure;
  return std::size_t{1};
}

// Posting and reading are two calls here: the answer is taken from the variant only after a
// failure has been ruled out, since std::get would throw otherwise.
std::variant<std::size_t, QueryFailure> Agencies(const FormPost& post) {
  auto posted = PostAgencies(post, "http://s", {Gbk("河北"), Gbk("石家庄")});
  if (auto* failure = std::get_if<QueryFailure>(&posted)) return *failure;
  return ScanAgencies(std::get<AgencyAnswer>(posted), "", [](const AgencyRowView&) {});
}

std::variant<std::size_t, QueryFailure> Timetable(const FormPost& post) {
  return QueryTimetable(post, "http://t", "K1", [](const TimetableStop&) {});
}

class TypedQueryTest : public testing::TestWithParam<QueryCase> {};

TEST_P(TypedQueryTest, GivesRowsOrATypedFailure) {
  const QueryCase& c = GetParam();
  const auto result = c.query(Scripted(c.answers));
  if (!c.kind) {
    // The detail is read only when the assertion fails, which is when the result does hold a
    // failure; on success std::get for it would throw.
    ASSERT_TRUE(std::holds_alternative<std::size_t>(result)) << std::get<QueryFailure>(result).Detail;
    EXPECT_EQ(std::get<std::size_t>(result), c.rows);
    return;
  }
  ASSERT_TRUE(std::holds_alternative<QueryFailure>(result));
  const QueryFailure& failure = std::get<QueryFailure>(result);
  // Kind alone is not enough: a fare query can be refused at its tickets or at its fares, and Step
  // tells which.
  EXPECT_EQ(failure.Kind, *c.kind);
  EXPECT_EQ(failure.Step, c.step);
  EXPECT_EQ(failure.Detail, c.detail);
}

// Binds the train, since the table's functions take nothing but the post.
const auto kFaresOfG1 = [](const FormPost& post) { return Fares(post, "G1"); };

// A ticket page without rows is a success with 0 rows, while a timetable page without data counts
// as refused. "no" is recognised with blanks and line ends around it. G9 is not among the listed
// trains, so the query stops with a ticket failure after one post; a second would run past its
// script. A train listed as 无车次 is found but has no code to ask fares with, which is a kind of its
// own.
INSTANTIATE_TEST_SUITE_P(
    Cases, TypedQueryTest,
    testing::Values(
        QueryCase{"TicketRows", &Tickets, {kTickets}, std::nullopt, QueryStep::kTickets, 2},
        QueryCase{"TicketsWithoutRows", &Tickets, {test::TicketPage({})}, std::nullopt, QueryStep::kTickets, 0},
        QueryCase{"TicketsRefused", &Tickets, {"  no \r\n"}, QueryFailureKind::kRefused},
        QueryCase{"TicketsOfAnotherPage", &Tickets, {"<html>welcome</html>"}, QueryFailureKind::kNotThisAnswer},
        QueryCase{"TicketExchangeFailed", &Tickets, {"!HTTP/1.1 500"}, QueryFailureKind::kExchangeFailed,
                  QueryStep::kTickets, 0, "HTTP/1.1 500"},
        QueryCase{"TicketsCancelled", &Tickets, {"!cancel"}, QueryFailureKind::kCancelled},
        QueryCase{"Fares", kFaresOfG1, {kTickets, kFares}, std::nullopt, QueryStep::kFares, 1},
        QueryCase{"FaresOfATrainNotListed", [](const FormPost& post) { return Fares(post, "G9"); }, {kTickets},
                  QueryFailureKind::kTrainNotListed},
        QueryCase{"FaresOfATrainWithoutCode", [](const FormPost& post) { return Fares(post, "无车次"); },
                  {test::TicketPage({"无车次,北京,上海,08:00,12:30,4:30,--,--,--,--,--,--,--,--,--"})},
                  QueryFailureKind::kTrainListedWithoutCode},
        QueryCase{"FaresWhenTheTicketsFail", kFaresOfG1, {"no"}, QueryFailureKind::kRefused},
        QueryCase{"FaresRefused", kFaresOfG1, {kTickets, "no"}, QueryFailureKind::kRefused, QueryStep::kFares},
        QueryCase{"FaresOfTooFewCells", kFaresOfG1, {kTickets, "addRow(1,2,3"}, QueryFailureKind::kNotThisAnswer,
                  QueryStep::kFares},
        QueryCase{"FareExchangeFailed", kFaresOfG1, {kTickets, "!reset"}, QueryFailureKind::kExchangeFailed,
                  QueryStep::kFares, 0, "reset"},
        QueryCase{"AgencyRows", &Agencies, {kAgencies}, std::nullopt, QueryStep::kAgencies, 1},
        QueryCase{"AgenciesRefused", &Agencies, {"no"}, QueryFailureKind::kRefused, QueryStep::kAgencies},
        QueryCase{"AgenciesOfAnotherPage", &Agencies, {kTickets}, QueryFailureKind::kNotThisAnswer,
                  QueryStep::kAgencies},
        QueryCase{"TimetableRows", &Timetable, {kTimetable}, std::nullopt, QueryStep::kTimetable, 1},
        QueryCase{"TimetableWithoutData", &Timetable, {"<thead>" + std::string(3, ' ') + "</thead>"},
                  QueryFailureKind::kRefused, QueryStep::kTimetable},
        QueryCase{"TimetableOfAnotherPage", &Timetable, {"<html>welcome</html>"}, QueryFailureKind::kNotThisAnswer,
                  QueryStep::kTimetable},
        QueryCase{"TimetableExchangeFailed", &Timetable, {"!timed out"}, QueryFailureKind::kExchangeFailed,
                  QueryStep::kTimetable, 0, "timed out"}),
    [](const testing::TestParamInfo<QueryCase>& info) { return std::string(info.param.name); });

// The fare query asks the remaining tickets of the route and day first, then the train's fares
// with the same form fields.
TEST(TypedQueryTest, FaresAskTheTicketsFirst) {
  std::vector<std::string> urls;
  // The script has exactly two answers and the addresses are noted as they are used, so both the
  // number of posts and their order are checked.
  const auto result = QueryFares(Scripted({kTickets, kFares}, &urls), "http://s", kRoute, "G1");
  ASSERT_TRUE(std::holds_alternative<FareRow>(result));
  ASSERT_EQ(urls.size(), 2u);
  EXPECT_EQ(urls[0], RemainingTicketAddress("http://s"));
  EXPECT_NE(urls[1], urls[0]);
  EXPECT_EQ(std::get<FareRow>(result).TrainCode, "G1");
}

// The values of a ticket row beside their text; what does not read stays text alone.
TEST(TicketRowTest, ReadsTheCellsAsValues) {
  struct Case {
    std::string row;  // as test::TicketPage takes it, UTF-8
    std::string code;
    char type;
    // Nothing when the train cell has no ends in brackets; an end left blank inside the brackets
    // is an empty string instead.
    std::optional<std::pair<std::string, std::string>> ends;
    // Minutes, the first two after midnight; offset is the number of days between departure and
    // arrival.
    std::optional<int> depart, arrive, duration, offset;
    // The seat cell at index 2, the third of the nine: first its text, then what is read from it.
    std::string hard_sleeper_text;
    SeatCell hard_sleeper;
  };
  // The offset follows from departure and duration. Row two: 189 + 1790 = 1979, one day and 539
  // minutes. Row four: 1380 + 1560 = 2940, two days and 60 minutes, where the clock times alone
  // would suggest one day. "--" means not sold, 无 sold but none left, 12 a count; 候补 is not
  // understood, so all three values stay empty. The impossible time 99:99 gives nothing.
  const Case cases[] = {
      {test::TrainRow("G1", "--,--,无,5,--,--,有,--,--"), "G1", 'G', {{"北京", "上海"}}, 480, 750, 270, 0, "无",
       {true, false, std::nullopt}},
      {"3934(北京-),北京,上海,03:09,08:59,29:50,无,0,12,--,--,--,--,--,999999999", "3934", 'O', {{"北京", ""}}, 189,
       539, 1790, 1, "12", {true, true, 12}},
      {"无车次,北京,上海,--,,99:99,有,*,--,,候补,--,--,--,--", "", 'O', std::nullopt, std::nullopt, std::nullopt,
       std::nullopt, std::nullopt, "--", {false, false, std::nullopt}},
      {"k7(a-b),北京,上海,23:00,01:00,26:00,,,候补,,,,,,", "K7", 'K', {{"a", "b"}}, 1380, 60, 1560, 2, "候补",
       {std::nullopt, std::nullopt, std::nullopt}},
  };
  for (const Case& c : cases) {
    std::string page = TrimBlanks(AnsiFromUtf8(test::TicketPage({c.row})));
    TicketAnswer answer{page};
    // The checks below run inside the callback, so a scan that finds no row would skip them all;
    // the count after it catches that.
    std::size_t rows = 0;
    ScanTickets(answer, [](std::string_view) {}, [&](const TicketRow& row) {
      ++rows;
      // The code keeps its small letter as the page has it, while TrainType gives the capital K.
      EXPECT_EQ(Utf8FromAnsi(row.TrainCode), c.code == "K7" ? "k7" : c.code) << c.row;
      EXPECT_EQ(row.TrainType(), c.type) << c.row;
      // An assertion, because the next lines read through the optional; it leaves the callback for
      // this row, not the whole test.
      ASSERT_EQ(row.Ends().has_value(), c.ends.has_value()) << c.row;
      if (c.ends) {
        EXPECT_EQ(Utf8FromAnsi(row.Ends()->Origin), c.ends->first) << c.row;
        EXPECT_EQ(Utf8FromAnsi(row.Ends()->Terminus), c.ends->second) << c.row;
      }
      EXPECT_EQ(row.DepartMinutes(), c.depart) << c.row;
      EXPECT_EQ(row.ArriveMinutes(), c.arrive) << c.row;
      EXPECT_EQ(row.DurationMinutes(), c.duration) << c.row;
      EXPECT_EQ(row.ArrivalDayOffset(), c.offset) << c.row;
      const TicketSeat seat = row.Seat(2);
      EXPECT_EQ(Utf8FromAnsi(seat.Text), c.hard_sleeper_text) << c.row;
      EXPECT_EQ(seat.Read.Sold, c.hard_sleeper.Sold) << c.row;
      EXPECT_EQ(seat.Read.Available, c.hard_sleeper.Available) << c.row;
      EXPECT_EQ(seat.Read.Count, c.hard_sleeper.Count) << c.row;
    });
    EXPECT_EQ(rows, 1u) << c.row;
  }
}

// A fare in yuan, or one a berth for the sleepers; a cell with another number of parts gives none.
TEST(FareRowTest, ReadsFaresAndBerths) {
  // Three cells for the train, then the fares, so Fares[i] is read from cell i + 3: "12.5" is
  // Fares[0] and "9/9.5" at index 10 is Fares[7].
  TStringArray cells = {Gbk("G1(北京-上海)"), Gbk("北京"), Gbk("上海"), "12.5", "--", "1/2/3", "4/5", "6",
                        "7", "8", "9/9.5", "10", "", ""};
  const FareRow row = FareRowOfCells(cells);
  EXPECT_EQ(row.TrainCode, "G1");
  EXPECT_EQ(row.Fares[0].Yuan, 12.5);
  EXPECT_EQ(row.Fares[1].Yuan, std::nullopt);
  EXPECT_EQ(row.Fares[2].Berths, (std::vector<std::optional<double>>{1, 2, 3}));
  EXPECT_EQ(row.Fares[3].Berths, (std::vector<std::optional<double>>{4, 5}));
  EXPECT_EQ(row.Fares[7].Berths, (std::vector<std::optional<double>>{9, 9.5}));
  // The three-berth cell gets two parts and the two-berth cell three. The berths keep their proper
  // number but are all empty, so a price is never put down to the wrong berth.
  const FareRow wrong = FareRowOfCells({"x", "", "", "", "", "1/2", "1/2/3", "", "", "", "", "", "", ""});
  EXPECT_EQ(wrong.Fares[2].Berths, (std::vector<std::optional<double>>(3)));
  EXPECT_EQ(wrong.Fares[3].Berths, (std::vector<std::optional<double>>(2)));
  // The text of the cells is kept even where no value could be read.
  EXPECT_EQ(wrong.Cells[0], "x");
}

TEST(TimetableStopTest, ReadsNumbersWhereTheyAre) {
  // The stop time needs both number and unit: "5分" gives 5, but "5" and "分" give nothing. "12.5"
  // is a distance but not a whole one, so only DistanceKm has it. Running time may pass a day,
  // 25:30 being 1530 minutes. A zero is a value and stays apart from nothing, and a negative
  // distance is not accepted.
  const struct {
    std::array<std::string, 8> cells;
    std::optional<long> stop_number, stop_minutes, whole_km;
    std::optional<double> km;
    std::optional<int> running;
  } cases[] = {
      {{"K1", "1", Gbk("北京"), "--", "10:05", Gbk("5分"), "0:00", "0"}, 1, 5, 0, 0.0, 0},
      {{"K1", "12", "x", "10:00", "10:05", Gbk("分"), "25:30", "12.5"}, 12, std::nullopt, std::nullopt, 12.5, 1530},
      {{"K1", "a", "x", "", "", "5", "x", "-3"}, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    std::array<std::string_view, 8> views;
    // The views point into the case's own strings, which outlive the stop read from them.
    for (std::size_t i = 0; i < 8; ++i) views[i] = c.cells[i];
    const TimetableStop stop = TimetableStopOf(views);
    EXPECT_EQ(stop.StopNumber, c.stop_number) << c.cells[1];
    EXPECT_EQ(stop.StopMinutes, c.stop_minutes) << c.cells[5];
    EXPECT_EQ(stop.DistanceWholeKm, c.whole_km) << c.cells[7];
    EXPECT_EQ(stop.DistanceKm, c.km) << c.cells[7];
    EXPECT_EQ(stop.RunningMinutes, c.running) << c.cells[6];
  }
}

// The city a station's agencies are asked for, and the province whose list holds it.
TEST(AgencyPlaceTest, CityOfAStationAndItsProvince) {
  EXPECT_EQ(CityOfStation(Gbk("北京")), Gbk("北京"));
  // The city is the text before the first blank, so a leading blank leaves it empty; the name is
  // not trimmed first.
  EXPECT_EQ(CityOfStation(Gbk(" 北京 西")), "");
  EXPECT_EQ(CityOfStation(Gbk("北京 西")), Gbk("北京"));
  EXPECT_EQ(CityOfStation(""), "");
  const auto place = AgencyPlaceOfCity(Gbk("石家庄"));
  ASSERT_TRUE(place);
  EXPECT_EQ(Utf8FromAnsi(place->Province), "河北");
  // An empty city, such as the one a leading blank gives, and a city in no province's list both
  // give no place.
  EXPECT_FALSE(AgencyPlaceOfCity(""));
  EXPECT_FALSE(AgencyPlaceOfCity(Gbk("火星")));
}

struct FailureWordsCase {
  QueryFailure failure;
  const char* message;
};

// Each failure in the user's words after the window's own first line, the technical text last.
TEST(QueryFailureMessageTest, SaysWhatHappened) {
  using enum QueryFailureKind;
  // For a failed exchange the kind of post failure picks the sentence, and the step decides
  // whether it speaks of the query service or the timetable site. The step also changes the words
  // of a refusal. An empty detail adds no third line. A cancelled query gives an empty text,
  // without even the first line, so there is nothing to show.
  const FailureWordsCase cases[] = {
      {{kExchangeFailed, QueryStep::kTickets, "Failed to connect to 127.0.0.1 port 18191", PostFailureKind::kUnreachable},
       "获取数据失败！\n无法连接查询服务：服务没有运行，或 services.ini 中的地址有误。\nFailed to connect to 127.0.0.1 port 18191"},
      {{kExchangeFailed, QueryStep::kTimetable, "No answer within 120000 ms", PostFailureKind::kTimedOut},
       "获取数据失败！\n时刻表网站在限定时间内没有答复（超时）。\nNo answer within 120000 ms"},
      {{kExchangeFailed, QueryStep::kAgencies, "HTTP/1.1 404 Not Found", PostFailureKind::kStatus},
       "获取数据失败！\n查询服务答复出错。\nHTTP/1.1 404 Not Found"},
      {{kExchangeFailed, QueryStep::kFares, "Empty reply from server", PostFailureKind::kOther},
       "获取数据失败！\n与查询服务的通信失败。\nEmpty reply from server"},
      {{kRefused, QueryStep::kTickets, "", PostFailureKind::kOther}, "获取数据失败！\n查询服务拒绝了这次查询。"},
      {{kRefused, QueryStep::kTimetable, "", PostFailureKind::kOther}, "获取数据失败！\n时刻表网站没有该车次的数据。"},
      {{kNotThisAnswer, QueryStep::kAgencies, "", PostFailureKind::kOther},
       "获取数据失败！\n答复不是查询服务的页面：services.ini 中的地址可能指向了别的网站。"},
      {{kTrainNotListed, QueryStep::kTickets, "", PostFailureKind::kOther}, "获取数据失败！\n余票信息中没有该车次。"},
      {{kCancelled, QueryStep::kTickets, "", PostFailureKind::kOther}, ""},
  };
  for (const FailureWordsCase& c : cases) EXPECT_EQ(QueryFailureMessage("获取数据失败！", c.failure), c.message);
}

// A status line is the server's text: GBK shown as Chinese, a long one cut on a character.
TEST(QueryFailureMessageTest, ShowsTheServersTextAsDataAndCutsALongOne) {
  // The detail arrives in GBK after an ASCII beginning and has to be converted before it joins the
  // UTF-8 message.
  const QueryFailure gbk{QueryFailureKind::kExchangeFailed, QueryStep::kTickets, "HTTP/1.0 503 " + Gbk("维护中"),
                         PostFailureKind::kStatus};
  EXPECT_EQ(QueryFailureMessage("x", gbk), "x\n查询服务答复出错。\nHTTP/1.0 503 维护中");
  std::string long_line = "HTTP/1.0 500 ";
  // 400 characters take 800 bytes in GBK and 1200 in UTF-8, far above the limit checked below. A
  // cut at a fixed byte could fall inside a character.
  for (int i = 0; i < 400; ++i) long_line += Gbk("长");
  const std::string message =
      QueryFailureMessage("x", {QueryFailureKind::kExchangeFailed, QueryStep::kTickets, long_line, PostFailureKind::kStatus});
  EXPECT_LT(message.size(), 400u);
  // A whole character before the ellipsis shows that the cut did not split one.
  EXPECT_TRUE(message.ends_with("长…")) << message;
}

}  // namespace
}  // namespace morvane
