// Stations and train codes as people give them: pinyin, initials, names outside the list, codes
// in small letters.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "query/mcp_server.h"
#include "support/mcp_reply_lines.h"
#include "support/scripted_server.h"
#include "support/ticket_pages.h"
#include "tools/query_cli_fixture.h"

namespace morvane::cli {
namespace {

// One command line and what it must give. An empty same_as marks a run that must leave stdout
// empty; otherwise the run is compared with a second one that names the stations or the train in
// full. The name becomes part of the test's name, so it must be unique and made of letters and
// digits.
struct GivenTextCase {
  const char* name;
  std::vector<std::string> args;  // "SERVICE" stands for the demo service's address
  int status;
  std::string err;                    // stderr starts with it
  std::vector<std::string> same_as;  // a run with these arguments prints the same
};

// Takes the demo service from QueryCliTest, which starts it once for the suite, and the case from
// the parameter interface.
class GivenTextTest : public QueryCliTest, public ::testing::WithParamInterface<GivenTextCase> {
 protected:
  // The cases are built before the service starts, and it listens on a port chosen at that moment,
  // so its address can be filled in only when a test runs. Just an argument that equals "SERVICE"
  // as a whole is replaced.
  static std::vector<std::string> WithService(std::vector<std::string> args) {
    for (std::string& arg : args) {
      if (arg == "SERVICE") arg = service_->BaseUrl();
    }
    return args;
  }
};

// Runs the case, checks status and stderr, then makes the reference run and compares the two
// outputs byte for byte. That works because the service's clock stands still, so the seat counts
// are the same in both runs.
TEST_P(GivenTextTest, ResolvesAsTheStationBoxesDo) {
  const GivenTextCase& c = GetParam();
  const CliRun run = Run(WithService(c.args));
  EXPECT_EQ(run.status, c.status) << run.err;
  // Searching backwards from position 0 can match at the start alone, so this means "starts with".
  // An empty err, as in the timetable case, matches whatever stderr holds.
  EXPECT_EQ(run.err.rfind(c.err, 0), 0u) << run.err;
  // No control character but the line end may reach stderr, so a name holding an escape sequence
  // cannot drive the terminal. The cast matters where char is signed: the bytes of Chinese text
  // would be negative there and fail the comparison.
  for (const char byte : run.err) EXPECT_TRUE(byte == '\n' || static_cast<unsigned char>(byte) >= 0x20) << run.err;
  if (c.same_as.empty()) {
    EXPECT_EQ(run.out, "");
    return;
  }
  // The reference run must succeed and print at least one line; otherwise two empty outputs would
  // count as equal.
  const CliRun named = Run(WithService(c.same_as));
  ASSERT_EQ(named.status, 0) << named.err;
  EXPECT_NE(named.out.find('\n'), std::string::npos);
  EXPECT_EQ(run.out, named.out);
}

// The note quotes the text as given and names its option. It ends with the line break, so a case
// can append the line it expects next.
const std::string kBeijingByPinyin =
    "morvane-query: note: --from \"beijing\" is taken as 北京, the station of the list it reads as\n";

// Latin text is matched against the list's pinyin and initials. One fit is taken and told in a
// note: "gz" gives 广州, and "xian" gives 西安 because the whole reading wins over longer names that
// begin with it. Several fits end the run with status 2 and the candidates: "bj" fits 宝鸡 and 北京.
// Blanks around a name are dropped before it is quoted, so " Shang Hai " appears as "Shang Hai". A
// Chinese name outside the list is still sent to the service, whose failure gives status 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, GivenTextTest,
    ::testing::Values(
        // The JSON output names the stations asked for, so it must be the same as well.
        GivenTextCase{"FullPinyin",
                      {"tickets", "--date", "2031-05-05", "--from", "beijing", "--to", " Shang Hai ", "--format", "json"},
                      0,
                      kBeijingByPinyin + "morvane-query: note: --to \"Shang Hai\" is taken as 上海, the station of the "
                                         "list it reads as\n北京至上海",
                      {"tickets", "--date", "2031-05-05", "--from", "北京", "--to", "上海", "--format", "json"}},
        GivenTextCase{"InitialsOfOneStation",
                      {"tickets", "--date", "2031-05-05", "--from", "gz", "--to", "上海"},
                      0,
                      "morvane-query: note: --from \"gz\" is taken as 广州",
                      {"tickets", "--date", "2031-05-05", "--from", "广州", "--to", "上海"}},
        GivenTextCase{"WholePinyinAmongSeveralThatStartSo",
                      {"tickets", "--date", "2031-05-05", "--from", "北京", "--to", "xian"},
                      0,
                      "morvane-query: note: --to \"xian\" is taken as 西安",
                      {"tickets", "--date", "2031-05-05", "--from", "北京", "--to", "西安"}},
        GivenTextCase{"SeveralStationsAreAUsageError",
                      {"tickets", "--date", "2031-05-05", "--from", "bj", "--to", "上海"},
                      2,
                      "morvane-query: --from \"bj\" fits several stations of the list: 宝鸡, 北京; give one of them\n"
                      "Try \"morvane-query --help\"",
                      {}},
        GivenTextCase{"SeveralForTheWatch",
                      {"watch", "--date", "2031-05-05", "--from", "北京", "--to", "sha", "--count", "1"},
                      2,
                      "morvane-query: --to \"sha\" fits several stations of the list: 汕头, 汕尾, 商洛, 上海, 韶关, 韶山, "
                      "绍兴; give one of them\n",
                      {}},
        GivenTextCase{"FaresByPinyinAndACodeInSmallLetters",
                      {"fares", "--date", "2031-05-05", "--from", "beijing", "--to", "shanghai", "--train", "g1",
                       "--format", "json"},
                      0,
                      kBeijingByPinyin,
                      {"fares", "--date", "2031-05-05", "--from", "北京", "--to", "上海", "--train", "G1", "--format",
                       "json"}},
        GivenTextCase{"TimetableOfACodeInSmallLetters",
                      {"timetable", "--timetable-service", "SERVICE", "--train", "g1", "--format", "json"},
                      0,
                      "",
                      {"timetable", "--timetable-service", "SERVICE", "--train", "G1", "--format", "json"}},
        // Resolved before the city is cut at the first blank, which would leave "san".
        GivenTextCase{"AgenciesOfAStationByPinyin",
                      {"agencies", "--station", "san ya"},
                      0,
                      "morvane-query: note: --station \"san ya\" is taken as 三亚",
                      {"agencies", "--station", "三亚"}},
        // A Chinese name is never completed: the service may know it.
        GivenTextCase{"ANameOutsideTheListFails",
                      {"tickets", "--date", "2031-05-05", "--from", "北京南", "--to", "上海"},
                      1,
                      "morvane-query: note: \"北京南\" is not in the station list; asking the service anyway\n"
                      "获取数据失败！\n"
                      "morvane-query: note: \"北京南\" is not in the station list, perhaps the service does not know "
                      "it either (the stations command finds the list's names)\n",
                      {}},
        GivenTextCase{"ControlCharactersOfAGivenName",
                      {"tickets", "--date", "2031-05-05", "--from", "火\x1B[2J星", "--to", "上海"},
                      1,
                      "morvane-query: note: \"火\xEF\xBF\xBD[2J星\" is not in the station list",
                      {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A service that knows no such station may answer with an empty list instead of failing.
TEST(GivenStationTest, AnEmptyAnswerForANameOutsideTheListSaysSo) {
  for (const char* format : {"tsv", "json"}) {
    test::ScriptedServer service;
    // A well-formed page without trains, which is an answer and not a failure; hence status 0
    // below, where a refused name gives 1.
    service.Enqueue({test::MakeReply(test::TicketPage({}))});
    std::ostringstream out;
    std::ostringstream err;
    const int status = RunQueryCli({"tickets", "--service", service.BaseUrl(), "--date", "2031-05-05", "--from", "北京南",
                                    "--to", "上海", "--format", format},
                                   out, err, CliContext{kToday, "/nonexistent"});
    EXPECT_EQ(status, 0) << err.str();
    // The note must be the last thing on stderr, in both formats.
    EXPECT_TRUE(err.str().ends_with("morvane-query: note: \"北京南\" is not in the station list, and the answer lists "
                                    "no train (the stations command finds the list's names)\n"))
        << err.str();
  }
}

// Arguments for one call of the tool and the end of the text it must return; is_error is compared
// with the result's isError member.
struct ToolCase {
  const char* name;
  nlohmann::json arguments;  // of the tickets tool
  bool is_error;
  std::string text;  // the text content ends with it
};

// An assistant gives the tool's arguments, so messages and notes name those, not the options.
TEST(GivenStationTest, ToolResultsNameTheArguments) {
  const ToolCase cases[] = {
      {"several", {{"date", "2031-05-05"}, {"from", "bj"}, {"to", "上海"}}, true,
       "from \"bj\" fits several stations of the list: 宝鸡, 北京; give one of them"},
      {"a day not on sale", {{"date", "2031-06-05"}, {"from", "北京"}, {"to", "上海"}}, true,
       "date 2031-06-05 is not a day the service sells: choose one from 2031-05-01 to 2031-05-15"},
      {"pinyin", {{"date", "2031-05-05"}, {"from", "北京"}, {"to", "shanghai"}}, false,
       "\nnote: to \"shanghai\" is taken as 上海, the station of the list it reads as\n"},
  };
  for (const ToolCase& c : cases) {
    test::ScriptedServer service;
    // Queued for each case, though just the pinyin case expects an answer with trains.
    service.Enqueue({test::MakeReply(test::TicketPage({test::TrainRow("G1", "--,--,无,--,--,--,有,--,无")}))});
    std::ostringstream log;
    const nlohmann::json request = {{"jsonrpc", "2.0"},
                                    {"id", 1},
                                    {"method", "tools/call"},
                                    {"params", {{"name", "tickets"}, {"arguments", c.arguments}}}};
    // The server reads one JSON message a line, so the request is dumped without line breaks and
    // ended with one. Today is handed over as a function; with 2031-05-01 the days on sale end on
    // 2031-05-15, which puts 2031-06-05 out of reach.
    const auto replies = test::McpRepliesTo({{"--service=" + service.BaseUrl()}, [] { return kToday; }, "/nonexistent"},
                                            request.dump() + "\n", log);
    ASSERT_EQ(replies.size(), 1u) << c.name;
    const auto reply = nlohmann::json::parse(replies[0]);
    const nlohmann::json& result = reply["result"];
    // A bad argument comes back as an ordinary result marked as an error, with the message in its
    // text.
    EXPECT_EQ(result["isError"], c.is_error) << c.name << ": " << reply;
    const std::string text = result["content"][0]["text"];
    EXPECT_TRUE(text.ends_with(c.text)) << c.name << ": " << text;
    // No option name such as --from may show up. The check covers the whole text, so the "--"
    // cells of the train's row must not appear in it either.
    EXPECT_EQ(text.find("--"), std::string::npos) << c.name << ": " << text;
    if (!c.is_error) {
      // The structured part holds the resolved station, not the "shanghai" that was given.
      EXPECT_EQ(result["structuredContent"]["query"]["to"], "上海") << c.name;
    }
  }
}

}  // namespace
}  // namespace morvane::cli
