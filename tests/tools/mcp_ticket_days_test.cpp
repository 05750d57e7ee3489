/*
 * Checks the tickets tool when one call asks for several days in a row. Each test queues the
 * service's replies in date order, one for each day that should be asked, then sends a single
 * tools/call and reads the lines the server wrote. With a progress token those are notifications
 * followed by the result; without one, the result alone. The cases cover a partial failure, the
 * limit on the text, day counts refused before any request, and a failure of every day.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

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

// A tickets call with days against service; meta is the request's params._meta, if any.
std::vector<nlohmann::json> CallDays(test::ScriptedServer& service, nlohmann::json arguments,
                                     const nlohmann::json& meta = nullptr) {
  nlohmann::json params = {{"name", "tickets"}, {"arguments", std::move(arguments)}};
  if (!meta.is_null()) params["_meta"] = meta;
  const nlohmann::json request = {{"jsonrpc", "2.0"}, {"id", 1}, {"method", "tools/call"}, {"params", params}};
  std::ostringstream log;
  test::McpReplyLines replies;
  {
    // The server writes to replies and log by reference, so both are declared outside this block
    // and outlive it. End closes the input and Finish lets the call complete; the lines are read
    // only after that.
    McpServer server({{"--service=" + service.BaseUrl()}, [] { return kToday; }, "/nonexistent"}, replies, log);
    server.Feed(request.dump() + "\n");
    server.End();
    server.Finish();
  }
  std::vector<nlohmann::json> lines;
  for (const std::string& line : replies.Lines()) lines.push_back(nlohmann::json::parse(line));
  return lines;
}

// The first day is fixed at 2031-05-05, so days = 3 asks for the 5th, 6th and 7th.
nlohmann::json Route(int days) {
  return {{"date", "2031-05-05"}, {"from", "北京"}, {"to", "上海"}, {"days", days}};
}

std::string Page(const std::vector<std::string>& codes) {
  std::vector<std::string> rows;
  // Every train gets the same seat cells, with seats in one class only; the tests tell trains
  // apart by code alone.
  for (const std::string& code : codes) rows.push_back(test::TrainRow(code, "--,--,--,--,--,--,有,--,--"));
  return test::TicketPage(rows);
}

// Progress goes out a line a day before the result (the last day told by the result itself),
// which has an object a day, the failed one with its error.
TEST(McpTicketDays, TellsProgressAndGivesEachDay) {
  test::ScriptedServer service;
  service.Enqueue({test::MakeReply(Page({"G1", "G2"}))});
  // The second reply belongs to 2031-05-06, so a failure sits between two good days and the third
  // must still be asked.
  service.Enqueue({test::MakeReply("busy", "503 Service Unavailable")});
  service.Enqueue({test::MakeReply(Page({"D3"}))});
  const auto lines = CallDays(service, Route(3), {{"progressToken", "days-1"}});
  ASSERT_EQ(lines.size(), 3u);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(lines[i]["method"], "notifications/progress") << lines[i];
    EXPECT_EQ(lines[i]["params"]["progressToken"], "days-1");
    // Progress counts finished days from 1, and a failed day counts too: the second line reports 2
    // of 3 for the day that got the 503.
    EXPECT_EQ(lines[i]["params"]["progress"], i + 1);
    EXPECT_EQ(lines[i]["params"]["total"], 3);
  }
  EXPECT_TRUE(lines[1]["params"]["message"].get<std::string>().starts_with("2031-05-06: 获取数据失败！"));
  const nlohmann::json& result = lines[2]["result"];
  // One failed day does not fail the call; its error stays in its own entry, and the text gives
  // the count of failures.
  EXPECT_EQ(result["isError"], false) << result;
  ExpectMatchesSchema("tickets", result["structuredContent"].dump());
  const auto& days = result["structuredContent"]["days"];
  ASSERT_EQ(days.size(), 3u);
  EXPECT_EQ(days[0]["trains"].size(), 2u);
  EXPECT_TRUE(days[1].contains("error"));
  EXPECT_EQ(days[2]["trains"][0]["train_code"], "D3");
  const std::string text = result["content"][0]["text"];
  EXPECT_NE(text.find("1 of 3 days failed"), std::string::npos) << text;
}

// Without a progress token nothing but the result; the text shows 30 trains across the days.
TEST(McpTicketDays, TheTextKeepsToThirtyTrainsAcrossTheDays) {
  std::vector<std::string> codes;
  // Codes run from G1 to G20, so a train's line in the text can be known by its first letter.
  for (int i = 1; i <= 20; ++i) codes.push_back(std::string("G").append(std::to_string(i)));
  test::ScriptedServer service;
  service.Enqueue({test::MakeReply(Page(codes))});
  service.Enqueue({test::MakeReply(Page(codes))});
  const auto lines = CallDays(service, Route(2));
  ASSERT_EQ(lines.size(), 1u);
  const nlohmann::json& result = lines[0]["result"];
  // The limit applies to the text only: the second day keeps all 20 trains in the structured
  // content.
  EXPECT_EQ(result["structuredContent"]["days"][1]["trains"].size(), 20u);
  std::istringstream text(result["content"][0]["text"].get<std::string>());
  std::size_t train_lines = 0;
  std::string last;
  for (std::string line; std::getline(text, line);) {
    if (line.starts_with("G")) ++train_lines;
    // After the loop this holds the closing line; getline yields no extra empty line for a final
    // newline.
    last = line;
  }
  // Two days of 20 make 40 trains: 30 are listed and the closing line accounts for the other 10. A
  // limit applied to each day would have listed all 40.
  EXPECT_EQ(train_lines, 30u);
  EXPECT_EQ(last, "(10 more trains in the structured content)");
}

TEST(McpTicketDays, DaysItCannotAskAreErrorsWithoutARequest) {
  struct Case {
    int days;
    const char* message;
  };
  // Zero fails the lower bound. Sixteen days would also run past the last day on sale, but the
  // message shows the range is checked first. Twelve is in range, yet from the 5th it ends on the
  // 16th, one day too late; 11 would end on the 15th.
  const Case cases[] = {
      {0, "argument days is a whole number from 1"},
      {16, "days takes 1 to 15 days"},
      {12, "days 12 from 2031-05-05 goes past 2031-05-15, the last day on sale"},
  };
  for (const Case& c : cases) {
    test::ScriptedServer service;
    // A token is given, yet a single line is expected: a refused call sends no progress. The
    // service has no reply queued, since nothing should reach it.
    const auto lines = CallDays(service, Route(c.days), {{"progressToken", 5}});
    ASSERT_EQ(lines.size(), 1u) << c.days;
    EXPECT_EQ(lines[0]["result"]["isError"], true);
    EXPECT_TRUE(lines[0]["result"]["content"][0]["text"].get<std::string>().starts_with(c.message)) << lines[0];
    EXPECT_TRUE(service.Requests().empty());
  }
}

// The counterpart of the partial failure: with no good day left the whole call is an error, and
// its text lists each day with its own message in date order.
TEST(McpTicketDays, EveryDayFailedIsAnError) {
  test::ScriptedServer service;
  service.Enqueue({test::MakeReply("busy", "503 Service Unavailable")});
  service.Enqueue({test::MakeReply("busy", "503 Service Unavailable")});
  const auto lines = CallDays(service, Route(2));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]["result"]["isError"], true);
  const std::string text = lines[0]["result"]["content"][0]["text"];
  EXPECT_TRUE(text.starts_with("every day failed:\n2031-05-05 获取数据失败！")) << text;
  EXPECT_NE(text.find("\n2031-05-06 获取数据失败！"), std::string::npos) << text;
}

}  // namespace
}  // namespace morvane::cli
