// The CLI's JSON and the MCP tools' structured content are the same typed rows: for the same
// pages of a scripted service, the documents are equal, and the structured content follows the
// command's schema.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sstream>
#include <string>
#include <vector>

#include "demo_service/agency_data.h"
#include "demo_service/fare_data.h"
#include "demo_service/remaining_ticket_data.h"
#include "demo_service/timetable_data.h"
#include "query/mcp_server.h"
#include "query/query_cli.h"
#include "support/mcp_reply_lines.h"
#include "support/scripted_server.h"
#include "support/ticket_pages.h"
#include "tools/query_cli_fixture.h"

namespace morvane::cli {
namespace {

// Runs the same query through the command line and through an MCP tool call, both against a
// scripted server that hands out prepared pages, and requires equal JSON from the two. The
// parameterized test covers tickets, fares, agencies and timetables, and also checks the result
// against the command's schema. Two further tests look at the tool alone: its limit on trains, and
// the wording of its errors. The scripted pages are used up in order, so what is queued must match
// the requests that will be made, and today's date is fixed so that the dates in the queries stay
// valid.
std::string DemoTickets() { return demo::BuildRemainingTicketPage("北京", "上海", 5, 5, kServiceNow); }

// The demo's first train between 北京 and 上海 on the day, and its fare page.
std::string FirstDemoTrain() {
  // The page is built in UTF-8 while the scanner reads the ANSI form, so the text is converted on
  // the way in and the code converted back on the way out.
  std::string page = TrimBlanks(AnsiFromUtf8(DemoTickets()));
  std::string code;
  ScanRemainingTicketAnswer(page, [&](RemainingTicketCells cells) {
    // The scanner calls this for each train it finds; the check for an empty code keeps the first
    // and lets the later ones pass.
    if (code.empty()) code = Utf8FromAnsi(cells[kTrainCodeCell]);
  });
  return code;
}

// Rows the typed values read oddly in: no code, a route without ends, unreadable times and seats.
std::string OddTickets() {
  // Values such as 007 and 999999999 could be read differently by two separate conversions, which
  // is what the comparison would reveal. The last row is a regular one, so the odd rows are also
  // tried beside a train that reads normally.
  return test::TicketPage({"3934(北京-),北京,上海,03:09,08:59,29:50,无,0,12,--,--,--,--,--,999999999",
                           "无车次,北京,上海,--,,99:99,有,*,007,,候补,--,--,--,--",
                           test::TrainRow("G7", "--,--,无,5,--,--,有,--,--")});
}

struct SameRowsQuery {
  std::vector<std::string> cli;  // the command line without --service and --format
  const char* tool;
  // Says the same as cli, under the tool's own argument names and with JSON types: a limit is a
  // number here and text there.
  nlohmann::json arguments;
  // Their order is the order of the requests within one query. Fares need the train list first and
  // the fare page second.
  std::vector<std::string> pages;  // UTF-8, served in turn to each of the two
  const char* schema;
};

// The query is made when its case runs: the demo's pages take a railway and its seat sales, which
// every start of the test program would otherwise build while it lists the cases.
struct SameRowsCase {
  const char* name;
  // A plain function pointer, which the lambdas below convert to because they capture nothing.
  SameRowsQuery (*query)();
};

class SameRowsTest : public testing::TestWithParam<SameRowsCase> {};

TEST_P(SameRowsTest, CliJsonIsTheToolsStructuredContent) {
  // Built once and used for both runs, so the two sides are sure to get identical pages.
  const SameRowsQuery c = GetParam().query();
  test::ScriptedServer service;
  // Queues the whole sequence twice, as list, fares, list, fares for the fares case. The command
  // uses up the first half and the tool the second, so the command must run first and ask for no
  // more than its share.
  for (int run = 0; run < 2; ++run) {
    for (const std::string& page : c.pages) service.Enqueue({test::MakeReply(page)});
  }
  std::vector<std::string> args = c.cli;
  // The shared options go in behind the command's name, which has to stay first. Both addresses
  // point to the same server, so one list of options serves every command, whichever of the two
  // services it asks.
  args.insert(args.begin() + 1,
              {"--service", service.BaseUrl(), "--timetable-service", service.BaseUrl(), "--format", "json"});
  std::ostringstream out;
  std::ostringstream err;
  // Stops the case here on failure, as there would be no document to parse or compare.
  ASSERT_EQ(RunQueryCli(args, out, err, CliContext{kToday, "/nonexistent"}), 0) << err.str();
  const nlohmann::json from_cli = nlohmann::json::parse(out.str());

  // Mirrors the command's setup: the same server, the same today and the same path. Any difference
  // in the results then comes from the two front ends and not from their surroundings.
  const McpServerSettings settings{{"--service=" + service.BaseUrl(), "--timetable-service=" + service.BaseUrl()},
                                   [] { return kToday; },
                                   "/nonexistent"};
  const nlohmann::json request = {{"jsonrpc", "2.0"},
                                  {"id", 1},
                                  {"method", "tools/call"},
                                  {"params", {{"name", c.tool}, {"arguments", c.arguments}}}};
  const std::string reply = test::OnlyReplyOf(settings, request.dump());
  // MCP over standard streams puts one message on each line, so a newline inside the reply would
  // split it in two for a client.
  EXPECT_EQ(reply.find('\n'), std::string::npos);
  const nlohmann::json result = nlohmann::json::parse(reply)["result"];
  // A tool failure arrives as a normal result with isError set, so this must be checked before the
  // rows are compared.
  ASSERT_EQ(result["isError"], false) << result["content"];
  // Compares parsed values, so spacing and the order of an object's members make no difference.
  // The order of the rows does count.
  EXPECT_EQ(result["structuredContent"], from_cli);
  // Equality alone would pass if both sides left out the same field; the schema check guards
  // against that.
  ExpectMatchesSchema(c.schema, result["structuredContent"].dump());
}

// Each case states its query twice, once as options and once as arguments, and a change to one
// must be made to the other. Where the demo's pages are used, they are built for May 5, the date
// that the query names.
INSTANTIATE_TEST_SUITE_P(
    Queries, SameRowsTest,
    testing::Values(
        SameRowsCase{"Tickets",
                     [] {
                       // The limit of 1000 lifts the tool's default of 30 trains, so that the
                       // whole demo list is compared and not just its beginning.
                       return SameRowsQuery{
                           {"tickets", "--date", "2031-05-05", "--from", "北京", "--to", "上海", "--limit",
                            "1000"},
                           "tickets",
                           {{"date", "2031-05-05"}, {"from", "北京"}, {"to", "上海"}, {"limit", 1000}},
                           {DemoTickets()},
                           "tickets"};
                     }},
        SameRowsCase{"TicketsThatReadOddly",
                     [] {
                       // The station is typed in Latin letters here, so both sides also have to
                       // turn the same spelling into the same station.
                       return SameRowsQuery{
                           {"tickets", "--date", "2031-05-05", "--from", "beijing", "--to", "上海", "--limit",
                            "1000"},
                           "tickets",
                           {{"date", "2031-05-05"}, {"from", "beijing"}, {"to", "上海"}, {"limit", 1000}},
                           {OddTickets()},
                           "tickets"};
                     }},
        SameRowsCase{"TicketsFilteredAndSorted",
                     [] {
                       // Shows how the two forms map to each other: the comma list of seats
                       // becomes an array, the bare flag --reverse becomes true. The seats mix an
                       // English class name with a Chinese one, so both spellings have to be
                       // understood on both sides.
                       return SameRowsQuery{
                           {"tickets", "--date", "2031-05-05", "--from", "北京", "--to", "上海", "--type",
                            "GD", "--seat", "second_class,硬卧", "--depart-after", "07:00", "--sort",
                            "duration", "--reverse", "--limit", "7"},
                           "tickets",
                           {{"date", "2031-05-05"},
                            {"from", "北京"},
                            {"to", "上海"},
                            {"types", "GD"},
                            {"seat_classes", {"second_class", "硬卧"}},
                            {"depart_after", "07:00"},
                            {"sort", "duration"},
                            {"reverse", true},
                            {"limit", 7}},
                           {DemoTickets()},
                           "tickets"};
                     }},
        SameRowsCase{"Fares",
                     [] {
                       // The code comes from the very list that is served first. A fixed code
                       // could be absent from the demo's trains, and the query would then fail
                       // before it asked for fares.
                       const std::string train = FirstDemoTrain();
                       return SameRowsQuery{
                           {"fares", "--date", "2031-05-05", "--from", "北京", "--to", "上海", "--train",
                            train},
                           "fares",
                           {{"date", "2031-05-05"}, {"from", "北京"}, {"to", "上海"}, {"train", train}},
                           {DemoTickets(), *demo::BuildFarePage("北京", "上海", 5, 5, train)},
                           "fares"};
                     }},
        SameRowsCase{"AgenciesOfACity",
                     [] {
                       return SameRowsQuery{{"agencies", "--city", "石家庄", "--filter", "路"},
                                            "agencies",
                                            {{"city", "石家庄"}, {"filter", "路"}},
                                            {*demo::BuildAgencyPage("河北", "石家庄")},
                                            "agencies"};
                     }},
        SameRowsCase{"AgenciesOfAStation",
                     [] {
                       // The page must be the one for the province and city in which the typed
                       // station lies, here 海南 and 三亚.
                       return SameRowsQuery{{"agencies", "--station", "sanya"},
                                            "agencies",
                                            {{"station", "sanya"}},
                                            {*demo::BuildAgencyPage("海南", "三亚")},
                                            "agencies"};
                     }},
        SameRowsCase{"Timetable",
                     [] {
                       // Taken from the demo's ticket list, so that the timetable page is built
                       // for a train the demo has.
                       const std::string train = FirstDemoTrain();
                       return SameRowsQuery{{"timetable", "--train", train},
                                            "timetable",
                                            {{"train", train}},
                                            {demo::BuildTimetablePage(train)},
                                            "timetable"};
                     }}),
    [](const testing::TestParamInfo<SameRowsCase>& info) { return std::string(info.param.name); });

// Without a limit a tickets call returns 30 trains and counts the rest, and its text stays short.
TEST(McpTicketsTest, ThirtyTrainsUnlessTheLimitSaysOtherwise) {
  // 45 trains are more than either limit tried below, so both calls have to cut the list.
  std::vector<std::string> rows;
  for (int i = 1; i <= 45; ++i) {
    std::string code = "G";
    code += std::to_string(i);  // appended: GCC 12 warns falsely of "G" + … inlined here
    rows.push_back(test::TrainRow(code, "--,--,无,5,--,--,有,--,--"));
  }
  test::ScriptedServer service;
  // One page for each of the two calls; another entry in cases needs another page here.
  service.Enqueue({test::MakeReply(test::TicketPage(rows))});
  service.Enqueue({test::MakeReply(test::TicketPage(rows))});
  const McpServerSettings settings{{"--service=" + service.BaseUrl()}, [] { return kToday; }, "/nonexistent"};
  const auto call = [&](const std::string& extra) {
    // The text stops inside the open arguments object, so extra can add members to it. An addition
    // must therefore begin with a comma, and the three braces close arguments, params and the
    // request.
    const std::string request =
        R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"tickets","arguments":{"date":"2031-05-02","from":"北京","to":"上海")" +
        extra + "}}}";
    return nlohmann::json::parse(test::OnlyReplyOf(settings, request))["result"];
  };
  const struct {
    std::string extra;
    std::size_t trains;
  } cases[] = {{"", 30}, {R"(,"limit":40)", 40}};
  for (const auto& c : cases) {
    const nlohmann::json result = call(c.extra);
    ASSERT_EQ(result["isError"], false) << result;
    EXPECT_EQ(result["structuredContent"]["trains"].size(), c.trains) << c.extra;
    // Counts the trains before the cut, so it stays 45 whichever limit applies.
    EXPECT_EQ(result["structuredContent"]["trains_in_answer"], 45) << c.extra;
    // The limit in force is reported even if the caller gave none: the first case sends no limit
    // and reads 30 here.
    EXPECT_EQ(result["structuredContent"]["query"]["filter"]["limit"], c.trains) << c.extra;
    // The text has a ceiling of its own. With a limit of 40 the structured content holds 40
    // trains, yet the text may not grow beyond the same few lines, so it cannot give each of them
    // a line.
    const std::string text = result["content"][0]["text"];
    // The caption, 30 trains at most, and the lines that say how many more there are.
    EXPECT_LE(std::count(text.begin(), text.end(), '\n'), 33) << text;
    // Appended, not "(" + …: GCC 12 warns falsely of that one inlined here.
    std::string shown = "(";
    shown += std::to_string(c.trains) + " of 45 trains)";
    EXPECT_NE(text.find(shown), std::string::npos) << text;
  }
}

// Failures come back as the tool's error results, worded for the tool: its arguments' names, never
// the command's options.
TEST(McpFailureTest, IsWordedForTheTool) {
  // Most cases without pages have a fault in their arguments. As no server listens for them, a
  // tool that sent the request first would report a failed connection instead of the expected
  // text, so these cases also prove that the arguments are checked before anything is sent. The
  // fares case sends g9 and expects G9, which shows that the code is put in capitals before the
  // search.
  const struct {
    const char* name;
    const char* tool;
    nlohmann::json arguments;
    std::vector<std::string> pages;  // empty: nothing listens
    std::string text;                // the result's text begins so
  } cases[] = {
      {"refused", "tickets", {{"date", "2031-05-02"}, {"from", "北京"}, {"to", "上海"}}, {"no"}, "获取数据失败！"},
      {"refused, unlisted station", "tickets", {{"date", "2031-05-02"}, {"from", "火星"}, {"to", "上海"}}, {"no"},
       "获取数据失败！\nnote: \"火星\" is not in the station list, perhaps the service does not know it either"},
      {"another page", "tickets", {{"date", "2031-05-02"}, {"from", "北京"}, {"to", "上海"}}, {"<html>hello</html>"},
       "获取数据失败！\nthe answer of "},
      {"nothing listens", "tickets", {{"date", "2031-05-02"}, {"from", "北京"}, {"to", "上海"}}, {}, "获取数据失败！\n"},
      {"a day not on sale", "tickets", {{"date", "2031-04-30"}, {"from", "北京"}, {"to", "上海"}}, {},
       "date 2031-04-30 is not a day the service sells: choose one from 2031-05-01 to 2031-05-15"},
      {"no departure station", "tickets", {{"date", "2031-05-02"}, {"from", " "}, {"to", "上海"}}, {},
       "请填写发站！！ (from STATION)"},
      {"several stations", "tickets", {{"date", "2031-05-02"}, {"from", "sy"}, {"to", "上海"}}, {},
       "from \"sy\" fits several stations of the list"},
      {"a bad clock", "tickets", {{"date", "2031-05-02"}, {"from", "北京"}, {"to", "上海"}, {"depart_after", "25:00"}},
       {}, "depart_after takes a time HH:MM"},
      {"a bad class", "tickets", {{"date", "2031-05-02"}, {"from", "北京"}, {"to", "上海"}, {"seat_classes", {"x"}}},
       {}, "seat_classes takes seat classes"},
      {"train not listed", "fares", {{"date", "2031-05-02"}, {"from", "北京"}, {"to", "上海"}, {"train", "g9"}},
       {test::TicketPage({test::TrainRow("G1", "--,--,无,5,--,--,有,--,--")})},
       "the train G9 is not in the list of 北京 to 上海 on 2031-05-02"},
      {"train without GBK form", "fares", {{"date", "2031-05-02"}, {"from", "北京"}, {"to", "上海"}, {"train", "서"}},
       {}, "train: the character \"서\""},
      {"city and station", "agencies", {{"city", "石家庄"}, {"station", "北京"}}, {},
       "give either city (with filter if wished) or station"},
      {"agencies refused", "agencies", {{"city", "石家庄"}}, {"no"}, "获取代售点信息失败！"},
      {"no stops", "timetable", {{"train", "K1"}}, {"<table><thead></thead></table>" + std::string(20, ' ')},
       "没有该趟次数据！\nthe timetable site lists no stops for the train K1"},
      {"blank train", "timetable", {{"train", ""}}, {}, "请输入车次！！ (train CODE)"},
  };
  for (const auto& c : cases) {
    // A new server for each case, so a page left over from one cannot answer the next.
    test::ScriptedServer service;
    for (const std::string& page : c.pages) service.Enqueue({test::MakeReply(page)});
    // An unused port makes a connection attempt fail at once. The scripted server exists in these
    // cases too, but nothing is pointed at it.
    const std::string base = c.pages.empty() ? "http://127.0.0.1:" + std::to_string(test::UnusedLoopbackPort())
                                             : service.BaseUrl();
    const McpServerSettings settings{{"--service=" + base, "--timetable-service=" + base}, [] { return kToday; },
                                     "/nonexistent"};
    const nlohmann::json request = {{"jsonrpc", "2.0"},
                                    {"id", 1},
                                    {"method", "tools/call"},
                                    {"params", {{"name", c.tool}, {"arguments", c.arguments}}}};
    const nlohmann::json result = nlohmann::json::parse(test::OnlyReplyOf(settings, request.dump()))["result"];
    EXPECT_EQ(result["isError"], true) << c.name;
    const std::string text = result["content"][0]["text"];
    // Compares the beginning alone, because what follows may differ from run to run, such as the
    // port in an address.
    EXPECT_EQ(text.rfind(c.text, 0), 0u) << c.name << ": " << text;
    // Two hyphens would give away an option such as --from, which means nothing to a caller of the
    // tool.
    EXPECT_EQ(text.find("--"), std::string::npos) << c.name << ": " << text;
    // An error must not carry rows, or a client could take them for an answer.
    EXPECT_FALSE(result.contains("structuredContent")) << c.name;
  }
}

}  // namespace
}  // namespace morvane::cli
