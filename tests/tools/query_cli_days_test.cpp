/*
 * Asks for tickets over several days in a row, running RunQueryCli in-process against a server
 * that hands out prepared replies. A test queues its replies first; RunDays then makes the run
 * from 2031-05-05, with today at 2031-05-01, and keeps the status, stdout and stderr. Replies go
 * out in queue order, so the first belongs to the first day, and the requests the server recorded
 * show which days were asked.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scripted_server.h"
#include "support/ticket_pages.h"
#include "tools/query_cli_fixture.h"

namespace morvane::cli {
namespace {

// Against a scripted service: the days are asked in order, one answer each.
CliRun RunDays(test::ScriptedServer& service, std::vector<std::string> extra) {
  std::vector<std::string> args = {"tickets", "--service", service.BaseUrl(), "--date", "2031-05-05",
                                   "--from", "北京", "--to", "上海"};
  args.insert(args.end(), extra.begin(), extra.end());
  std::ostringstream out;
  std::ostringstream err;
  CliRun run;
  run.status = RunQueryCli(args, out, err, CliContext{kToday, "/nonexistent"});
  run.out = out.str();
  run.err = err.str();
  return run;
}

// Three days: the second fails with a failure status; the sort and limit work within each day.
void EnqueueThreeDays(test::ScriptedServer& service) {
  // The nine cells follow the seat captions from 硬座 to 无座, so the seventh is 二等座: G1 has second
  // class seats and G2 has none.
  service.Enqueue({test::MakeReply(test::TicketPage({test::TrainRow("G1", "--,--,--,--,--,--,有,--,--"),
                                                     test::TrainRow("G2", "--,--,--,--,--,--,无,--,--")}))});
  // One reply for the failed day: a second try at it would take the third day's page and shift the
  // rest.
  service.Enqueue({test::MakeReply("busy", "503 Service Unavailable")});
  service.Enqueue({test::MakeReply(test::TicketPage({test::TrainRow("D3", "--,--,--,--,--,--,5,--,--")}))});
}

TEST(TicketDaysCli, WritesEachDaysRowsWithTheirDateAndTellsTheFailedDay) {
  test::ScriptedServer service;
  EnqueueThreeDays(service);
  const CliRun run = RunDays(service, {"--days", "3", "--seat", "second_class", "--limit", "1"});
  EXPECT_EQ(run.status, kExitServiceFailed) << run.err;
  const auto lines = Lines(run.out);
  // The captions, G1 of the first day and D3 of the third. The failed day adds no row; the exit
  // status and stderr tell of it.
  ASSERT_EQ(lines.size(), 3u) << run.out;
  EXPECT_EQ(lines[0], "日期\t" + kCaptionLine);
  EXPECT_TRUE(lines[1].starts_with("2031-05-05\tG1(北京-上海)\t北京\t上海\t08:00")) << lines[1];
  EXPECT_TRUE(lines[2].starts_with("2031-05-07\tD3(北京-上海)\t")) << lines[2];
  // The date column and the 15 columns of kCaptionLine.
  EXPECT_EQ(Fields(lines[1]).size(), 16u);

  // One progress line a day, then how many failed.
  const auto err = Lines(run.err);
  ASSERT_EQ(err.size(), 4u) << run.err;
  EXPECT_TRUE(err[0].starts_with("morvane-query: [1/3] 2031-05-05 北京至上海 余票信息: showing 1 of 2 trains")) << err[0];
  EXPECT_TRUE(err[1].starts_with("morvane-query: [2/3] 2031-05-06 获取数据失败！ (")) << err[1];
  EXPECT_EQ(err[3], "morvane-query: 1 of 3 days failed");

  // Each day asked once, for its own day.
  const auto requests = service.Requests();
  ASSERT_EQ(requests.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    // The fixed 0 gives 05, 06 and 07; it would no longer fit from the 10th on.
    EXPECT_NE(requests[i].find("&nday3=0" + std::to_string(5 + i) + "&"), std::string::npos) << requests[i];
  }
}

TEST(TicketDaysCli, JsonHasAnObjectADayThatTheSchemaTakes) {
  test::ScriptedServer service;
  EnqueueThreeDays(service);
  const CliRun run = RunDays(service, {"--days", "3", "--format", "json", "--sort", "depart"});
  EXPECT_EQ(run.status, kExitServiceFailed) << run.err;
  ExpectMatchesSchema("tickets", run.out);
  const nlohmann::json document = ParseJson(run.out);
  EXPECT_EQ(document["query"]["days"], 3);
  // With several days the trains sit under their day, not at the top, and a failed day has an
  // error in place of its trains.
  EXPECT_FALSE(document.contains("trains"));
  const auto& days = document["days"];
  ASSERT_EQ(days.size(), 3u);
  EXPECT_EQ(days[0]["date"], "2031-05-05");
  EXPECT_EQ(days[0]["trains"].size(), 2u);
  EXPECT_EQ(days[0]["trains_in_answer"], 2);
  EXPECT_EQ(days[1]["date"], "2031-05-06");
  EXPECT_TRUE(days[1]["error"].get<std::string>().starts_with("获取数据失败！")) << days[1];
  EXPECT_FALSE(days[1].contains("trains"));
  EXPECT_EQ(days[2]["trains"][0]["train_code"], "D3");
}

TEST(TicketDaysCli, EveryDayAnsweredIsASuccessInCsvToo) {
  test::ScriptedServer service;
  for (int i = 0; i < 2; ++i) service.Enqueue({test::MakeReply(test::TicketPage({test::TrainRow("G1", "--,--,--,--,--,--,有,--,--")}))});
  const CliRun run = RunDays(service, {"--days", "2", "--format", "csv"});
  EXPECT_EQ(run.status, kExitSuccess) << run.err;
  const auto records = ReadCsv(run.out);
  ASSERT_TRUE(records) << run.out;
  ASSERT_EQ(records->size(), 3u);
  EXPECT_EQ((*records)[0][0], "日期");
  EXPECT_EQ((*records)[2][0], "2031-05-06");
  EXPECT_EQ((*records)[2][1], "G1(北京-上海)");
}

// A number of days that does not read, or that runs past the days on sale, asks nothing.
TEST(TicketDaysCli, BadDaysAreUsageErrors) {
  // args needs at least two entries, since args[1] labels a failed check.
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // Twelve days from 2031-05-05 would end on 2031-05-16, one past the last day on sale, so 12 is
  // refused though it lies within 1 to 15.
  const Case cases[] = {
      {{"--days", "0"}, "--days takes 1 to 15 days"},
      {{"--days", "16"}, "--days takes 1 to 15 days"},
      {{"--days", "two"}, "--days takes 1 to 15 days"},
      {{"--days", "12"}, "--days 12 from 2031-05-05 goes past 2031-05-15, the last day on sale"},
  };
  for (const Case& c : cases) {
    test::ScriptedServer service;
    const CliRun run = RunDays(service, c.args);
    EXPECT_EQ(run.status, kExitBadUsage) << c.args[1];
    EXPECT_EQ(run.err, "morvane-query: " + c.message + "\n" + std::string(kHelpHint)) << c.args[1];
    EXPECT_TRUE(run.out.empty());
    EXPECT_TRUE(service.Requests().empty());
  }
}

}  // namespace
}  // namespace morvane::cli
