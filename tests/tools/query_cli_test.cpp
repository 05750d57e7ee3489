#include "tools/query_cli_fixture.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "demo_service/demo_service.h"
#include "demo_service/remaining_ticket_data.h"
#include "demo_service/service_clock.h"
#include "queries/agency_query.h"
#include "queries/remaining_ticket_query.h"
#include "query/service_argument.h"
#include "query/json_output.h"
#include "query/table_output.h"
#include "settings/service_settings.h"
#include "support/scripted_server.h"
#include "web/text_primitives.h"

namespace morvane::cli {
namespace {

TEST_F(QueryCliTest, TicketsPrintsCaptionLineAndTheServiceRowsAsTsv) {
  const CliRun run = Run({"tickets", "--date", "2031-05-05", "--from", "北京", "--to", "上海"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "北京至上海 05月05日 余票信息（共" +
                         std::to_string(ExpectedRows("北京", "上海", 5, 5).size()) + "趟列车）\n");
  ASSERT_FALSE(run.out.empty());
  EXPECT_EQ(run.out.back(), '\n');
  EXPECT_EQ(run.out.find('\r'), std::string::npos);

  const auto lines = Lines(run.out);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], kCaptionLine);
  const auto expected = ExpectedRows("北京", "上海", 5, 5);
  ASSERT_EQ(lines.size(), expected.size() + 1);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(Fields(lines[i + 1]), expected[i]) << "row " << i;
  }
}

TEST_F(QueryCliTest, TicketsTrimsStationsAndTakesMonthAndDayFromTheDate) {
  const CliRun run = Run({"tickets", "--date=2031-05-12", "--from", "  上海\t", "--to= 北京 "});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err.rfind("上海至北京 05月12日", 0), 0u) << run.err;
  const auto lines = Lines(run.out);
  const auto expected = ExpectedRows("上海", "北京", 5, 12);
  ASSERT_EQ(lines.size(), expected.size() + 1);
  EXPECT_EQ(Fields(lines[1]), expected[0]);
}

// One typed object: the query, the service's caption and a train a row, with every cell's text.
TEST_F(QueryCliTest, TicketsJsonIsOneTypedObjectWithTheCellsTexts) {
  const CliRun run = Run({"tickets", "--date", "2031-05-05", "--from", " 北京", "--to", "上海", "--format", "json"});
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_TRUE(IsUtf8(run.out));
  ExpectMatchesSchema("tickets", run.out);
  const nlohmann::json document = ParseJson(run.out);
  EXPECT_EQ(document["query"], nlohmann::json::parse(
                                   R"({"command":"tickets","date":"2031-05-05","from":"北京","to":"上海"})"));
  EXPECT_EQ(document["caption"], run.err.substr(0, run.err.size() - 1));

  const auto expected = ExpectedRows("北京", "上海", 5, 5);
  const nlohmann::json& trains = document["trains"];
  ASSERT_EQ(trains.size(), expected.size());
  EXPECT_EQ(document["trains_in_answer"], expected.size());
  const char* seat_keys[] = {"hard_seat",    "soft_seat",    "hard_sleeper",        "soft_sleeper", "premium_seat",
                             "first_class",  "second_class", "deluxe_soft_sleeper", "no_seat"};
  for (std::size_t r = 0; r < expected.size(); ++r) {
    const nlohmann::json& train = trains[r];
    const std::string& caption = expected[r][0];
    EXPECT_EQ(train["caption"], caption);
    EXPECT_EQ(train["train_code"], caption.substr(0, caption.find('(')));
    EXPECT_EQ(train["origin"].get<std::string>() + "-" + train["terminus"].get<std::string>(),
              caption.substr(caption.find('(') + 1, caption.size() - caption.find('(') - 2));
    EXPECT_EQ(train["from_station"], expected[r][1]);
    EXPECT_EQ(train["to_station"], expected[r][2]);
    EXPECT_EQ(train["depart"], expected[r][3]);
    EXPECT_EQ(train["arrive"], expected[r][4]);
    EXPECT_EQ(train["duration"], expected[r][5]);
    // The arrival's clock time follows from the departure and the duration.
    const int departs = std::stoi(expected[r][3].substr(0, 2)) * 60 + std::stoi(expected[r][3].substr(3));
    const int arrives = std::stoi(expected[r][4].substr(0, 2)) * 60 + std::stoi(expected[r][4].substr(3));
    const int takes = train["duration_minutes"].get<int>();
    EXPECT_EQ((departs + takes) % 1440, arrives) << caption;
    EXPECT_EQ(train["arrival_day_offset"], (departs + takes) / 1440) << caption;
    for (std::size_t seat = 0; seat < std::size(seat_keys); ++seat) {
      const nlohmann::json& cell = train["seats"][seat_keys[seat]];
      const std::string& text = expected[r][6 + seat];
      EXPECT_EQ(cell["text"], text);
      EXPECT_EQ(cell["sold"], text != "--");
      EXPECT_EQ(cell["available"], text != "--" && text != "无" && text != "0");
      if (text != "--" && text != "无" && text != "有") {
        EXPECT_EQ(cell["count"], std::stol(text));
      }
    }
  }
}

TEST_F(QueryCliTest, TicketsWithoutTrainsPrintsOnlyTheCaptionLine) {
  for (const char* format : {"tsv", "json"}) {
    const CliRun run = Run({"tickets", "--date", "2031-05-05", "--from", "北京", "--to", "北京", "--format", format});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "北京至北京 05月05日,列车余票信息暂无\n");
    if (std::string(format) == "tsv") {
      EXPECT_EQ(run.out, kCaptionLine + "\n");
      continue;
    }
    ExpectMatchesSchema("tickets", run.out);
    const nlohmann::json document = ParseJson(run.out);
    EXPECT_EQ(document["trains"], nlohmann::json::array());
    EXPECT_EQ(document["trains_in_answer"], 0);
  }
}

// A destination that takes so many bytes and then refuses the rest, as a full disk does.
class FillingBuffer final : public std::streambuf {
 public:
  explicit FillingBuffer(std::size_t room) : room_(room) {}

 protected:
  std::streamsize xsputn(const char* /*bytes*/, std::streamsize count) override {
    const std::streamsize taken = std::min(count, static_cast<std::streamsize>(room_));
    room_ -= static_cast<std::size_t>(taken);
    return taken;
  }
  int_type overflow(int_type byte) override {
    if (traits_type::eq_int_type(byte, traits_type::eof())) return traits_type::not_eof(byte);
    if (room_ == 0) return traits_type::eof();
    --room_;
    return byte;
  }

 private:
  std::size_t room_;
};

// Output lost on its way out is a failure with a message, never a success: from the start, and
// in the middle of a table.
TEST_F(QueryCliTest, OutputThatCannotBeWrittenIsAFailure) {
  const std::vector<std::string> commands[] = {
      {"tickets", "--date", "2031-05-05", "--from", "北京", "--to", "上海"},
      {"tickets", "--date", "2031-05-05", "--from", "北京", "--to", "上海", "--format", "json"},
      {"agencies", "--city", "石家庄"},
      {"--help"},
  };
  for (const auto& command : commands) {
    for (const std::size_t room : {std::size_t{0}, std::size_t{100}}) {
      std::vector<std::string> args = command;
      if (args[0] != "--help") args.insert(args.begin() + 1, {"--service", service_->BaseUrl()});
      FillingBuffer destination(room);
      std::ostream out(&destination);
      std::ostringstream err;
      EXPECT_EQ(RunQueryCli(args, out, err, CliContext{kToday, "/nonexistent"}), 1) << command[0] << " " << room;
      EXPECT_TRUE(err.str().ends_with("morvane-query: the output could not be written\n")) << err.str();
    }
  }
}

struct FailureCase {
  const char* name;
  std::vector<std::string> args;
  int status;
  const char* message;  // the start of stderr
};

class QueryCliFailureTest : public QueryCliTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(QueryCliFailureTest, ReportsOnStderrWithStatus) {
  const FailureCase& c = GetParam();
  const CliRun run = Run(c.args);
  EXPECT_EQ(run.status, c.status);
  EXPECT_EQ(run.err.rfind(c.message, 0), 0u) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(IsUtf8(run.err));
  // Every usage error has the same form: the program's name, the message, the hint to --help.
  if (c.status == 2) {
    EXPECT_TRUE(run.err.ends_with(kHelpHint)) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 2) << run.err;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QueryCliFailureTest,
    ::testing::Values(
        FailureCase{"MissingFrom", {"tickets", "--date", "2031-05-05", "--to", "上海"}, 2, "morvane-query: 请填写发站！！"},
        FailureCase{"BlankFrom", {"tickets", "--date", "2031-05-05", "--from", " \t ", "--to", "上海"}, 2, "morvane-query: 请填写发站！！"},
        FailureCase{"BothEmpty", {"tickets", "--date", "2031-05-05", "--from", "", "--to", ""}, 2, "morvane-query: 请填写发站！！"},
        FailureCase{"BlankTo", {"tickets", "--date", "2031-05-05", "--from", "北京", "--to", "  "}, 2, "morvane-query: 请填写到站！！"},
        FailureCase{"MissingDateComesFirst", {"tickets", "--from", "", "--to", ""}, 2, "morvane-query: 请选择查询日期！"},
        FailureCase{"MonthThirteen", {"tickets", "--date", "2031-13-01", "--from", "北京", "--to", "上海"}, 2, "morvane-query: invalid date"},
        FailureCase{"NoLeapDay", {"tickets", "--date", "2031-02-29", "--from", "北京", "--to", "上海"}, 2, "morvane-query: invalid date"},
        FailureCase{"OtherDateOrder", {"tickets", "--date", "05/05/2031", "--from", "北京", "--to", "上海"}, 2, "morvane-query: invalid date"},
        // The service sells today and the 14 days after it, the days the window offers.
        FailureCase{"DayBeforeToday", {"tickets", "--date", "2031-04-30", "--from", "北京", "--to", "上海"}, 2,
                    "morvane-query: --date 2031-04-30 is not a day the service sells: choose one from 2031-05-01 to 2031-05-15\n"},
        FailureCase{"DayTooFarAhead", {"tickets", "--date", "2031-05-16", "--from", "北京", "--to", "上海"}, 2,
                    "morvane-query: --date 2031-05-16 is not a day the service sells"},
        FailureCase{"DayOfAnotherYear", {"tickets", "--date", "2032-05-05", "--from", "北京", "--to", "上海"}, 2,
                    "morvane-query: --date 2032-05-05 is not a day the service sells"},
        FailureCase{"BadFormat", {"tickets", "--date", "2031-05-05", "--from", "北京", "--to", "上海", "--format", "xml"}, 2, "morvane-query: --format"},
        FailureCase{"NotUtf8", {"tickets", "--date", "2031-05-05", "--from", "\xB1\xB1", "--to", "上海"}, 2, "morvane-query: --from: station names must be UTF-8"},
        FailureCase{"NoGbkFormBeyondTheBmp", {"tickets", "--date", "2031-05-05", "--from", "北京😀", "--to", "上海"}, 2,
                    "morvane-query: --from: the character \"😀\" (U+1F600) has no GBK form"},
        FailureCase{"NoGbkFormHangul", {"tickets", "--date", "2031-05-05", "--from", "北京", "--to", "서울"}, 2,
                    "morvane-query: --to: the character \"서\" (U+C11C) has no GBK form"},
        FailureCase{"UnknownOption", {"tickets", "--date", "2031-05-05", "--train", "K101"}, 2, "morvane-query: unknown option \"--train\""},
        FailureCase{"OptionWithoutValue", {"tickets", "--from", "北京", "--to", "上海", "--date"}, 2, "morvane-query: option \"--date\" needs a value"},
        FailureCase{"StrayArgument", {"tickets", "北京"}, 2, "morvane-query: unexpected argument"},
        FailureCase{"UnknownCommand", {"trains"}, 2, "morvane-query: unknown command"},
        // A name outside the station list is asked for all the same, with a note first.
        FailureCase{"UnknownStation", {"tickets", "--date", "2031-05-05", "--from", "火星", "--to", "上海"}, 1,
                    "morvane-query: note: \"火星\" is not in the station list; asking the service anyway\n获取数据失败！\n"},
        // Service addresses take the form http://HOST[:PORT] only.
        FailureCase{"NotHttp", {"tickets", "--date", "2031-05-05", "--from", "北京", "--to", "上海", "--service", "ftp://127.0.0.1:1"}, 2,
                    "morvane-query: --service \"ftp://127.0.0.1:1\" is not a service address: it is not an http:// address\n"},
        FailureCase{"ServiceWithPath", {"tickets", "--date", "2031-05-05", "--from", "北京", "--to", "上海", "--service", "http://127.0.0.1:1/x"}, 2,
                    "morvane-query: --service \"http://127.0.0.1:1/x\" is not a service address: it has a path"},
        FailureCase{"ServiceWithUser", {"tickets", "--date", "2031-05-05", "--from", "北京", "--to", "上海", "--service", "http://u:p@127.0.0.1:1"}, 2,
                    "morvane-query: --service \"http://u:p@127.0.0.1:1\" is not a service address: it holds a user part"},
        // fares and agencies
        FailureCase{"FaresWithoutTrain", {"fares", "--date", "2031-05-05", "--from", "北京", "--to", "上海"}, 2,
                    "morvane-query: --train CODE is needed"},
        FailureCase{"TrainNotInTheList", {"fares", "--date", "2031-05-05", "--from", "北京", "--to", "上海", "--train", "X1"}, 1,
                    "morvane-query: the train X1 is not in the list of 北京 to 上海 on 2031-05-05\n"},
        FailureCase{"FaresForAnUnknownStation", {"fares", "--date", "2031-05-05", "--from", "火星", "--to", "上海", "--train", "K1"}, 1,
                    "morvane-query: note: \"火星\""},
        FailureCase{"AgenciesWithoutCityOrStation", {"agencies"}, 2, "morvane-query: give either --city"},
        FailureCase{"AgenciesWithBoth", {"agencies", "--city", "石家庄", "--station", "北京"}, 2, "morvane-query: give either --city"},
        FailureCase{"FilterWithAStation", {"agencies", "--station", "北京", "--filter", "路"}, 2,
                    "morvane-query: --filter goes with --city only"},
        // No city list holds the city: nothing is asked, so the input is what is wrong.
        FailureCase{"CityNotInTheLists", {"agencies", "--city", "火星"}, 2, "morvane-query: 没有该市代售点信息！"},
        FailureCase{"StationOfBlanks", {"agencies", "--station", "  "}, 2, "morvane-query: 没有该市代售点信息！"},
        FailureCase{"CityWithoutGbkForm", {"agencies", "--city", "서울"}, 2, "morvane-query: --city: the character"},
        // timetable
        FailureCase{"TimetableWithoutTrain", {"timetable"}, 2, "morvane-query: 请输入车次！！"},
        FailureCase{"TimeoutNotANumber", {"tickets", "--date", "2031-05-05", "--from", "北京", "--to", "上海", "--timeout", "soon"}, 2,
                    "morvane-query: --timeout takes a number of seconds above 0"},
        // Far beyond a day: refused, not an overflow into a time-out that comes at once.
        FailureCase{"TimeoutOfCenturies", {"tickets", "--date", "2031-05-05", "--from", "北京", "--to", "上海", "--timeout", "9999999999"}, 2,
                    "morvane-query: --timeout takes a number of seconds above 0 and up to 86400"},
        FailureCase{"TimeoutZero", {"tickets", "--date", "2031-05-05", "--from", "北京", "--to", "上海", "--timeout", "0"}, 2,
                    "morvane-query: --timeout takes a number of seconds above 0"},
        FailureCase{"TimetableServiceWithPort0", {"tickets", "--date", "2031-05-05", "--from", "北京", "--to", "上海", "--timetable-service", "http://127.0.0.1:0"}, 2,
                    "morvane-query: --timetable-service \"http://127.0.0.1:0\" is not a service address: the port"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(QueryCliTest, StoppedServiceIsAFailedExchange) {
  demo::DemoService stopped;
  stopped.Start("127.0.0.1", 0);
  const std::string url = stopped.BaseUrl();
  stopped.Stop();

  const CliRun run = Run({"tickets", "--date", "2031-05-05", "--from", "北京", "--to", "上海", "--service", url},
                         false);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err.rfind("获取数据失败！\n", 0), 0u) << run.err;
  EXPECT_EQ(run.out, "");
}

// A listed train whose caption holds no "(" has no code to ask its fares with; saying so beats
// calling it unlisted.
TEST_F(QueryCliTest, FaresOfATrainListedWithoutACodeSayWhy) {
  // The demo lists every train with its code; a service that does not is scripted.
  std::string page = "<html><script>\nparent.document.getElementById(\"gridbox_caption\").innerHTML='北京至上海';\n"
                     "      parent.mygrid.clearAll();\nparent.mygrid.addRow(\"1,K1,北京,上海,08:00,10:00,02:00,"
                     "1,2,3,4,5,6,7,8,9\");\n</script>";
  page.insert(page.find("<script>"), std::string(700, ' '));
  test::ScriptedServer site;
  site.Enqueue({test::MakeReply(page)});
  const std::string caption = "K1";
  const CliRun run = Run({"fares", "--date", "2031-05-05", "--from", "北京", "--to", "上海", "--train", caption,
                          "--service", site.BaseUrl()});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(run.err.ends_with("morvane-query: the train " + caption +
                                " is listed without a train code (its caption holds no \"(\"), so its fares "
                                "cannot be asked\n"))
      << run.err;
  EXPECT_EQ(run.out, "");
}

TEST_F(QueryCliTest, FaresPrintsTheTwelveColumnsOfTheChosenTrain) {
  const auto trains = ExpectedRows("北京", "上海", 5, 5);
  ASSERT_FALSE(trains.empty());
  const std::string caption = trains[0][0];
  const std::string code = caption.substr(0, caption.find('('));
  for (const char* format : {"tsv", "json"}) {
    const CliRun run = Run({"fares", "--date", "2031-05-05", "--from", "北京", "--to", "上海", "--train", code, "--format", format});
    ASSERT_EQ(run.status, 0) << run.err;
    if (std::string(format) == "json") {
      ExpectMatchesSchema("fares", run.out);
      const nlohmann::json fares = ParseJson(run.out)["fares"];
      ASSERT_EQ(fares.size(), 1u);
      EXPECT_EQ(fares[0]["caption"], caption);
      EXPECT_EQ(fares[0]["train_code"], code);
      EXPECT_EQ(fares[0]["fares"]["no_seat"], fares[0]["fares"]["hard_seat"]);
      continue;
    }
    const auto lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 2u) << run.out;
    EXPECT_EQ(lines[0], "车次\t发站\t到站\t硬座\t软座\t硬卧上/中/下\t软卧上/下\t特等座\t一等座\t二等座\t高软上/下\t无座");
    const auto fields = Fields(lines[1]);
    ASSERT_EQ(fields.size(), 12u);
    EXPECT_EQ(fields[0], caption);
    EXPECT_EQ(fields[1], "北京");
    EXPECT_EQ(fields[2], "上海");
    EXPECT_EQ(fields[11], fields[3]);  // no seat costs what a hard seat does
  }
}

TEST_F(QueryCliTest, AgenciesByCityFilterAndStation) {
  const CliRun all = Run({"agencies", "--city", "石家庄"});
  ASSERT_EQ(all.status, 0) << all.err;
  const auto lines = Lines(all.out);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "代售点名称\t地址\t营业时间\t窗口数量");
  EXPECT_EQ(all.err, "代售点 " + std::to_string(lines.size() - 1) + "个\n");

  // The filter keeps the agencies whose address holds it; the placeholder text is no filter.
  const std::string road = Fields(lines[1])[1].substr(Fields(lines[1])[1].find("区") + 3);
  const CliRun filtered = Run({"agencies", "--city", "石家庄", "--filter", road});
  ASSERT_EQ(filtered.status, 0) << filtered.err;
  EXPECT_LT(Lines(filtered.out).size(), lines.size());
  EXPECT_GE(Lines(filtered.out).size(), 2u);
  EXPECT_EQ(Run({"agencies", "--city", "石家庄", "--filter", " 地址中包含 "}).out, all.out);

  // A station text gives the city before its first blank, found inside the city lists.
  EXPECT_EQ(Run({"agencies", "--station", "石家庄 北"}).out, all.out);
}

struct ForeignAnswerCase {
  const char* name;
  std::vector<std::string> args;  // --service and --timetable-service are added
  std::string page;
  int status;
  std::string message;  // on stderr, after the service's address
};

class ForeignAnswerTest : public QueryCliTest, public ::testing::WithParamInterface<ForeignAnswerCase> {};

// An answer without any of the marks of its kind is not "no trains": it is a failure that names
// the address asked. An answer with the marks and no rows is an empty list.
TEST_P(ForeignAnswerTest, TellsAnEmptyListFromAnotherServicesPage) {
  const ForeignAnswerCase& c = GetParam();
  test::ScriptedServer site;
  site.Enqueue({test::MakeReply(c.page)});
  std::vector<std::string> args = c.args;
  args.insert(args.end(), {"--service", site.BaseUrl(), "--timetable-service", site.BaseUrl()});
  const CliRun run = Run(args, false);
  EXPECT_EQ(run.status, c.status) << run.err;
  if (c.status == 0) return;
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("morvane-query: the answer of " + site.BaseUrl() + c.message), std::string::npos) << run.err;
}

const std::string kWelcomePage = "<html><body><h1>It works!</h1></body></html>";
const std::string kBinary("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\xFF\xD8", 18);

INSTANTIATE_TEST_SUITE_P(
    Answers, ForeignAnswerTest,
    ::testing::Values(
        ForeignAnswerCase{"TicketsFromAWebServer", {"tickets", "--date", "2031-05-05", "--from", "北京", "--to", "上海"},
                          kWelcomePage, 1, "/TrainQuery/iframeLeftTicketByStation.jsp is not a remaining-ticket answer"},
        ForeignAnswerCase{"TicketsAsBinaryData", {"tickets", "--date", "2031-05-05", "--from", "北京", "--to", "上海"},
                          kBinary, 1, "/TrainQuery/iframeLeftTicketByStation.jsp is not a remaining-ticket answer"},
        ForeignAnswerCase{"TicketsWithMarksAndNoTrains",
                          {"tickets", "--date", "2031-05-05", "--from", "北京", "--to", "上海"},
                          "<script>parent.document.getElementById('c').innerHTML='北京 到 上海';parent.mygrid.clearAll();</script>",
                          0, ""},
        ForeignAnswerCase{"FaresAfterAForeignTicketAnswer",
                          {"fares", "--date", "2031-05-05", "--from", "北京", "--to", "上海", "--train", "K1"}, kWelcomePage, 1,
                          "/TrainQuery/iframeLeftTicketByStation.jsp is not a remaining-ticket answer"},
        ForeignAnswerCase{"AgenciesFromAWebServer", {"agencies", "--city", "石家庄"}, kWelcomePage, 1,
                          "/TrainQuery/iframeSellTicketStation.jsp is not a sales-agency answer"},
        ForeignAnswerCase{"AgenciesWithMarksAndNone", {"agencies", "--city", "石家庄"},
                          "<?xml version='1.0' ?><rows></rows>12345parent.mygrid.parse(s,\"xml\");", 0, ""},
        ForeignAnswerCase{"TimetableAsBinaryData", {"timetable", "--train", "K1"}, kBinary, 1,
                          "/lieche/checi.php?checi=K1 is not a timetable page"}),
    [](const auto& info) { return std::string(info.param.name); });

// As the window's station items do, a part of a city's name finds the province whose city list
// holds it, and the query goes out for that text.
TEST_F(QueryCliTest, AgenciesCityByAPartOfItsName) {
  test::ScriptedServer site;
  site.Enqueue({test::MakeReply("<?xml version='1.0' ?><rows></rows>12345parent.mygrid.parse(s,\"xml\");")});
  const CliRun run = Run({"agencies", "--city", "家庄", "--service", site.BaseUrl()}, false);
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string city = AnsiFromUtf8("家庄");
  ASSERT_EQ(site.Requests().size(), 1u);
  EXPECT_TRUE(site.Requests()[0].ends_with(BuildAgencyBody(*ProvinceOfCity(city), city))) << site.Requests()[0];
}

// An option that two commands take is read once, the same way, with the same message.
TEST_F(QueryCliTest, AnOptionOfTwoCommandsReadsTheSame) {
  const std::vector<std::vector<std::string>> options = {{"--seat", ","}, {"--seat", "bunk"}, {"--format", "xml"}};
  for (const auto& option : options) {
    std::vector<std::string> errors;
    for (const char* command : {"tickets", "watch"}) {
      std::vector<std::string> args = {command, "--date", "2031-05-05", "--from", "北京", "--to", "上海"};
      args.insert(args.end(), option.begin(), option.end());
      const CliRun run = Run(args);
      EXPECT_EQ(run.status, 2) << command << " " << option[1];
      errors.push_back(run.err);
    }
    EXPECT_EQ(errors[0], errors[1]) << option[0] << " " << option[1];
  }
}

// The window's prompt is the window's: here it is a code like any other, asked for and not known.
TEST_F(QueryCliTest, TimetableAsksForThePromptTextAsACode) {
  const CliRun run = Run({"timetable", "--timetable-service", service_->BaseUrl(), "--train", "请输入车次"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.err.rfind("没有该趟次数据！\n", 0), 0u) << run.err;
}

// A station's city is its trimmed name up to a blank: blanks the person typed around it count for nothing.
TEST_F(QueryCliTest, AgenciesOfAStationWithBlanksAround) {
  const CliRun padded = Run({"agencies", "--station", " 北京 "});
  const CliRun plain = Run({"agencies", "--station", "北京"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  EXPECT_EQ(padded.status, 0) << padded.err;
  EXPECT_EQ(padded.out, plain.out);
}

// The stops of a train that tickets listed, on the timetable site of the demo service.
TEST_F(QueryCliTest, TimetablePrintsTheStopsOfAListedTrain) {
  const auto trains = ExpectedRows("北京", "上海", 5, 5);
  ASSERT_FALSE(trains.empty());
  const std::string code = trains[0][0].substr(0, trains[0][0].find('('));
  const CliRun run = Run({"timetable", "--timetable-service", service_->BaseUrl(), "--train", code});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto lines = Lines(run.out);
  ASSERT_GE(lines.size(), 3u) << run.out;
  EXPECT_EQ(lines[0], "车次\t站次\t站名\t到达时间\t开车时间\t停留\t运行时间\t里程");
  bool departs_from_the_query_station = false;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const auto fields = Fields(lines[i]);
    ASSERT_EQ(fields.size(), 8u);
    EXPECT_EQ(fields[0], code);
    EXPECT_EQ(fields[1], std::to_string(i));
    if (fields[2] == "北京") departs_from_the_query_station = fields[4] == trains[0][3];
  }
  EXPECT_TRUE(departs_from_the_query_station) << run.out;
}

TEST_F(QueryCliTest, TimetableFailures) {
  demo::DemoService stopped;
  stopped.Start("127.0.0.1", 0);
  const std::string url = stopped.BaseUrl();
  stopped.Stop();
  const CliRun failed = Run({"timetable", "--timetable-service", url, "--train", "K1"});
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.err.rfind("获取数据失败！\n", 0), 0u) << failed.err;

  // A page without "</thead>" is not the timetable site's; one without rows lists no stops for the
  // train. Both are failures, each named for what it is.
  test::ScriptedServer site;
  site.Enqueue({test::MakeReply("<html>查无此车</html>")});
  const CliRun no_data = Run({"timetable", "--timetable-service", site.BaseUrl(), "--train", "K1"});
  EXPECT_EQ(no_data.status, 1);
  EXPECT_EQ(no_data.err, "没有该趟次数据！\nmorvane-query: the answer of " + site.BaseUrl() +
                             "/lieche/checi.php?checi=K1 is not a timetable page: is --timetable-service the "
                             "timetable site?\n");
  EXPECT_EQ(no_data.out, "");

  const CliRun unknown = Run({"timetable", "--timetable-service", service_->BaseUrl(), "--train", "K0"});
  EXPECT_EQ(unknown.status, 1);
  EXPECT_EQ(unknown.err, "没有该趟次数据！\nmorvane-query: the timetable site lists no stops for the train K0\n");
  EXPECT_EQ(unknown.out, "");

  // Blanks only pass the check and ask for an empty code, as the window does.
  site.Enqueue({test::MakeReply("<html>查无此车</html>")});
  Run({"timetable", "--timetable-service", site.BaseUrl(), "--train", "   "});
  ASSERT_EQ(site.Requests().size(), 2u);
  EXPECT_EQ(site.Requests()[1].rfind("POST /lieche/checi.php?checi= HTTP/1.0\r\n", 0), 0u);
}

// Text a hostile service puts in a caption or a cell: a screen clear, a retitle, a bell, the C0
// controls a line break is made of, DEL and a C1 control (CSI).
// (No ";" or ",": the answers' own separators would cut it.)
// Then every other control character: all of C0 (NUL too), DEL and all of C1.
std::string EveryControlCharacter() {
  std::string controls;
  for (int c = 0x00; c < 0x20; ++c) controls += static_cast<char>(c);
  controls += '\x7F';
  for (int c = 0x80; c < 0xA0; ++c) controls.append({'\xC2', static_cast<char>(c)});
  return controls;
}
const std::string kHostileText = "a\x1B[2J\x1B]2 title\x07" "b\tc\nd\re\x01\x7F\xC2\x9B" "f" + EveryControlCharacter() + "g";

// kHostileText as TSV and CSV show it: a blank for a tab or line break, U+FFFD for any other
// control, "?" for the C1 controls, which have no GBK form.
std::string TableFormOfHostileText() { return TerminalSafe(Utf8FromAnsi(AnsiFromUtf8(kHostileText))); }

// What the service's pages hold in a few commands' shapes, each with kHostileText in it.
std::string HostileTicketPage() {
  std::string page = "<html><script>\nparent.document.getElementById(\"gridbox_caption\").innerHTML='" + kHostileText +
                     "';\n      parent.mygrid.clearAll();\nparent.mygrid.addRow(\"1,K1(" + kHostileText +
                     "),北京,上海,08:00,10:00,02:00," + kHostileText + ",s1,s2,s3,s4,s5,s6,s7,K1\");\n</script>";
  page.insert(page.find("<script>"), std::string(700, ' '));
  return page;
}

std::string HostileAgencyPage() {
  return "<?xml version='1.0' ?><rows><row id='1'><cell>1</cell><cell>" + kHostileText + "</cell><cell>123456789" +
         kHostileText + "^L</cell><cell>" + kHostileText + "</cell><cell>2</cell></row></rows>12345parent.mygrid.parse(s,\"xml\");";
}

std::string HostileTimetablePage() {
  return "<html><table><thead><tr><th>x</th></tr></thead>\n<tr>\n<td>K1</td>\n<td>1</td>\n<td>" + kHostileText +
         "</td>\n<td>10:00</td>\n<td>10:05</td>\n<td>5</td>\n<td>" + kHostileText + "</td>\n<td>100</td>\n</tr>\n</TABLE>";
}

// No control character but the table's own tabs and line ends reaches the terminal.
void ExpectTerminalSafe(const std::string& text, const char* what) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const bool c1 = byte == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9F &&
                    static_cast<unsigned char>(text[i + 1]) >= 0x80;
    EXPECT_FALSE(((byte < 0x20 || byte == 0x7F) && byte != '\t' && byte != '\n') || c1)
        << what << ": a control character at " << i << " in " << text;
  }
}

// The demo's own ticket page, which the fares command asks for before the fares.
std::string DemoTicketPage() { return demo::BuildRemainingTicketPage("北京", "上海", 5, 5, kServiceNow); }

std::string HostileFarePage() { return "addRow(1,x,K1,北京,上海," + kHostileText + ",2,3,4,5,6,7,8,9,10<!--"; }

struct HostileOutputCase {
  const char* name;
  std::vector<std::string> args;  // the service's address is added; "{code}": the demo's first train
  std::vector<std::string (*)()> pages;
  std::size_t fields;  // of every TSV line
};

class HostileOutputTest : public QueryCliTest, public ::testing::WithParamInterface<HostileOutputCase> {};

// Whatever a service puts in its cells and captions, TSV and CSV keep their number of fields on
// every line or record, and neither TSV, CSV, JSON nor stderr carries a control character raw
// (CSV keeps tabs and line breaks inside quotes); JSON and CSV give back the text.
TEST_P(HostileOutputTest, NoControlCharacterReachesTheTerminal) {
  for (const char* format : {"tsv", "csv", "json"}) {
    test::ScriptedServer hostile;
    for (const auto page : GetParam().pages) hostile.Enqueue({test::MakeReply(page())});
    std::vector<std::string> args = GetParam().args;
    for (std::string& arg : args) {
      if (arg != "{code}") continue;
      const std::string caption = ExpectedRows("北京", "上海", 5, 5).at(0).at(0);
      arg = caption.substr(0, caption.find('('));
    }
    args.insert(args.end(), {"--service", hostile.BaseUrl(), "--timetable-service", hostile.BaseUrl(), "--format",
                             format});
    const CliRun run = Run(args, false);
    ASSERT_EQ(run.status, 0) << format << ": " << run.err;
    ExpectTerminalSafe(run.err, "stderr");
    if (std::string(format) == "tsv") {
      ExpectTerminalSafe(run.out, "stdout");
      const auto lines = Lines(run.out);
      ASSERT_GE(lines.size(), 2u) << run.out;
      for (const std::string& line : lines) EXPECT_EQ(Fields(line).size(), GetParam().fields) << line;
      // Each control character stands in place, as a blank or U+FFFD; the C1 one has no GBK form.
      EXPECT_NE(run.out.find("a\xEF\xBF\xBD[2J\xEF\xBF\xBD]2 title\xEF\xBF\xBD" "b c d e\xEF\xBF\xBD\xEF\xBF\xBD?f"),
                std::string::npos)
          << run.out;
      EXPECT_NE(run.out.find(TableFormOfHostileText()),
                std::string::npos)
          << run.out;
    } else if (std::string(format) == "csv") {
      // CR LF ends each record; no other control character is left.
      std::string without_record_ends;
      for (std::size_t i = 0; i < run.out.size(); ++i) {
        if (run.out.compare(i, 2, "\r\n") != 0) without_record_ends += run.out[i];
      }
      ExpectTerminalSafe(without_record_ends, "stdout");
      EXPECT_EQ(without_record_ends.find('\t'), std::string::npos) << run.out;
      const auto records = ReadCsv(run.out);
      ASSERT_TRUE(records.has_value()) << run.out;
      ASSERT_GE(records->size(), 2u) << run.out;
      bool found = false;
      for (const auto& record : *records) {
        EXPECT_EQ(record.size(), GetParam().fields) << run.out;
        for (const std::string& field : record) {
          // The same replacements as in TSV.
          found = found || field.find(TableFormOfHostileText()) !=
                               std::string::npos;
        }
      }
      EXPECT_TRUE(found) << "CSV gives the service's text back: " << run.out;
    } else {
      for (const char c : run.out) EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 && c != '\n');
      ExpectTerminalSafe(run.out, "stdout");
      ExpectMatchesSchema(GetParam().args[0], run.out);
      const nlohmann::json document = ParseJson(run.out);
      bool found = false;
      const std::string given_back = Utf8FromAnsi(AnsiFromUtf8(kHostileText));
      const auto search = [&](const auto& self, const nlohmann::json& value) -> void {
        if (value.is_string()) found = found || value.get<std::string>().find(given_back) != std::string::npos;
        for (const auto& inner : value) {
          if (value.is_structured()) self(self, inner);
        }
      };
      search(search, document);
      EXPECT_TRUE(found) << "JSON gives the service's text back: " << run.out;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Commands, HostileOutputTest,
    ::testing::Values(
        HostileOutputCase{"Tickets", {"tickets", "--date", "2031-05-05", "--from", "北京", "--to", "上海"}, {&HostileTicketPage}, 15},
        HostileOutputCase{"Fares",
                          {"fares", "--date", "2031-05-05", "--from", "北京", "--to", "上海", "--train", "{code}"},
                          {&DemoTicketPage, &HostileFarePage},
                          12},
        HostileOutputCase{"Agencies", {"agencies", "--city", "石家庄"}, {&HostileAgencyPage}, 4},
        HostileOutputCase{"Timetable", {"timetable", "--train", "K1"}, {&HostileTimetablePage}, 8}),
    [](const auto& info) { return std::string(info.param.name); });

// A server that accepts and never answers: --timeout ends the wait with a clear text.
TEST_F(QueryCliTest, TimeoutEndsTheWaitForASilentService) {
  test::ScriptedServer silent;
  test::ScriptedReply never{test::MakeReply("late")};
  never.held = true;
  silent.Enqueue(never);
  const CliRun run = Run({"tickets", "--service", silent.BaseUrl(), "--timeout", "0.2", "--date", "2031-05-05", "--from",
                          "北京", "--to", "上海"},
                         false);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err.rfind("获取数据失败！\nmorvane-query: ", 0), 0u) << run.err;
  EXPECT_NE(run.err.find("timed out"), std::string::npos) << run.err;
  silent.Release();
}

// A chunked answer cut inside a chunk is a failure, not ",列车余票信息暂无".
TEST_F(QueryCliTest, AnAnswerCutInAChunkIsAFailure) {
  test::ScriptedServer cut;
  cut.Enqueue({"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n400\r\n<html>", true, {}, false, false, true});
  const CliRun run = Run({"tickets", "--service", cut.BaseUrl(), "--date", "2031-05-05", "--from", "北京", "--to", "上海"},
                         false);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err.rfind("获取数据失败！\n", 0), 0u) << run.err;
  EXPECT_EQ(run.out, "");
}

TEST(TimeoutArgumentTest, SecondsAboveZeroInMilliseconds) {
  const std::pair<const char*, long long> cases[] = {{"30", 30000}, {"2.5", 2500}, {"0.001", 1}, {".5", 500},
                                                     {"0", -1},     {"-1", -1},    {"1e3", -1},   {"0.0001", -1},
                                                     {"", -1},      {"1.2.3", -1}, {"86400", 86'400'000},
                                                     {"86400.001", -1}, {"100000000", -1}, {"9999999999", -1}};
  for (const auto& [text, ms] : cases) {
    const auto parsed = ParseSeconds(text);
    EXPECT_EQ(parsed ? parsed->count() : -1, ms) << text;
  }
}

TEST_F(QueryCliTest, TheFirstAndTheLastDayOnSaleAreTaken) {
  for (const char* day : {"2031-05-01", "2031-05-15"}) {
    const CliRun run = Run({"tickets", "--date", day, "--from", "北京", "--to", "上海"});
    EXPECT_EQ(run.status, 0) << day << ": " << run.err;
  }
}

TEST_F(QueryCliTest, HelpListsEveryCommandAndOptionWithAnExample) {
  struct Case {
    std::vector<std::string> args;
    std::vector<const char*> texts;
  } const cases[] = {
      {{"--help"}, {"tickets", "fares", "agencies", "timetable", "stations", "examples:", "COMMAND --help", "exit status"}},
      {{"-h"}, {"tickets", "stations", "exit status"}},
      {{"tickets", "--help"},
       {"--date YYYY-MM-DD", "--from STATION", "--to STATION", "--type LETTERS", "--depart-after HH:MM",
        "--depart-before HH:MM", "--arrive-before HH:MM", "--seat CLASS", "hard_seat (硬座)",
        "--sort depart|arrive|duration", "--reverse", "--limit N", "--service URL", "--timetable-service URL",
        "--format tsv|csv|json", "--timeout SECONDS", "--help", "examples:", "morvane-query tickets --date ",
        "exit status"}},
      {{"fares", "-h"}, {"--train CODE", "--date YYYY-MM-DD", "example:", "morvane-query fares "}},
      {{"agencies", "--help"}, {"--city CITY", "--filter TEXT", "--station STATION", "morvane-query agencies "}},
      {{"timetable", "--help"}, {"--train CODE", "--timetable-service URL", "morvane-query timetable "}},
      {{"stations", "--help"}, {"TEXT", "pinyin", "morvane-query stations "}},
      // Help wins over whatever else stands on the line.
      {{"tickets", "--date", "x", "--help"}, {"--depart-after HH:MM"}},
  };
  for (const Case& c : cases) {
    const CliRun help = Run(c.args, false);
    EXPECT_EQ(help.status, 0) << c.args[0];
    EXPECT_EQ(help.err, "");
    for (const char* text : c.texts) EXPECT_NE(help.out.find(text), std::string::npos) << c.args[0] << ": " << text;
  }

  const CliRun version = Run({"--version"}, false);
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("morvane-query ", 0), 0u) << version.out;

  const CliRun none = Run({}, false);
  EXPECT_EQ(none.status, 2);
  EXPECT_EQ(none.out, "");
  EXPECT_EQ(none.err, "morvane-query: no command given\n" + std::string(kHelpHint));
}

class QueryCliSettingsTest : public QueryCliTest {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "morvane_cli_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    directory_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
  }
  void WriteSettings(const std::string& content) const {
    std::ofstream(directory_ / "services.ini", std::ios::binary) << content;
  }

  std::filesystem::path directory_;
};

// services.ini points the client at a service; a value that is not an address is ignored, and
// the client says which key and why.
TEST_F(QueryCliSettingsTest, ServicesIniIsReadAndItsIgnoredKeysNamed) {
  WriteSettings("[services]\nTicketServiceBase=" + service_->BaseUrl() +
                "/\nTimetableServiceBase=http://user:pw@times.example\n");
  const CliRun run = Run({"tickets", "--date", "2031-05-05", "--from", "北京", "--to", "上海"}, false, directory_);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err.rfind("morvane-query: services.ini: ignored TimetableServiceBase, since it holds a user part", 0), 0u)
      << run.err;
  EXPECT_EQ(Lines(run.out).size(), ExpectedRows("北京", "上海", 5, 5).size() + 1);
}

// A services.ini over the size the client reads is not read: it says so and goes on with the
// built-in addresses (here the --service address), never with an abort.
TEST_F(QueryCliSettingsTest, TooLargeServicesIniIsNamedAndLeftUnread) {
  WriteSettings("[services]\nTicketServiceBase=http://127.0.0.1:1\n");
  std::filesystem::resize_file(directory_ / "services.ini", std::uintmax_t{100} << 30);
  const CliRun run = Run({"tickets", "--date", "2031-05-05", "--from", "北京", "--to", "上海"}, true, directory_);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err.rfind("morvane-query: File too large: " + (directory_ / "services.ini").string() + " is over ", 0), 0u)
      << run.err;
}

// services.ini's RequestTimeout limits a post when --timeout is not given; --timeout wins over it.
TEST_F(QueryCliSettingsTest, RequestTimeoutOfTheFileEndsTheWaitUnlessTheOptionIsGiven) {
  test::ScriptedServer silent;
  test::ScriptedReply never{test::MakeReply("late")};
  never.held = true;
  silent.Enqueue(never);
  WriteSettings("[services]\nTicketServiceBase=" + silent.BaseUrl() + "\nRequestTimeout=0.2\n");
  const CliRun run = Run({"tickets", "--date", "2031-05-05", "--from", "北京", "--to", "上海"}, false, directory_);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("timed out"), std::string::npos) << run.err;
  silent.Release();

  WriteSettings("[services]\nTicketServiceBase=" + service_->BaseUrl() + "\nRequestTimeout=0.001\n");
  const CliRun given = Run({"tickets", "--timeout", "30", "--date", "2031-05-05", "--from", "北京", "--to", "上海"}, false,
                           directory_);
  EXPECT_EQ(given.status, 0) << given.err;

  for (const char* value : {"soon", "100000000"}) {
    WriteSettings(std::string("[services]\nRequestTimeout=") + value + "\n");
    const CliRun bad = Run({"tickets", "--date", "2031-05-05", "--from", "北京", "--to", "上海"}, true, directory_);
    EXPECT_EQ(bad.err.rfind("morvane-query: services.ini: ignored RequestTimeout, since it is not a number of seconds "
                            "above 0 and up to 86400 (a day)",
                            0),
              0u)
        << value << ": " << bad.err;
  }
}

TEST_F(QueryCliSettingsTest, ServiceOptionOverridesTheFile) {
  WriteSettings("[services]\nTicketServiceBase=http://127.0.0.1:" + std::to_string(1) + "\n");
  const CliRun run = Run({"tickets", "--date", "2031-05-05", "--from", "北京", "--to", "上海"}, true, directory_);
  EXPECT_EQ(run.status, 0) << run.err;
}

// JSON lets DEL and the C1 controls stand raw in a string; a terminal may take them as commands.
TEST(JsonOutputTest, EscapesEveryControlAndReplacesWhatIsNotUtf8) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "\"\""},
      {"K101(北京-上海)", "\"K101(北京-上海)\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"\t\n\r", "\"\\t\\n\\r\""},
      {std::string("\x01\x1f\x7f", 3), "\"\\u0001\\u001f\\u007f\""},
      {"x\xC2\x9By\xC2\x85\xC2\xA0", "\"x\\u009by\\u0085\xC2\xA0\""},  // CSI, NEL; a no-break space stays
      {"\xB1\xB1", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},                  // not UTF-8
  };
  for (const auto& [text, quoted] : cases) {
    std::string out;
    AppendJson(out, JsonDocument(text));
    EXPECT_EQ(out, quoted) << text;
  }
}

}  // namespace
}  // namespace morvane::cli
