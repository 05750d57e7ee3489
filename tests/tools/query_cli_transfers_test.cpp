/*
 * Runs the transfers command through the fixture's Run and checks its exit status, JSON, table and
 * stderr. One group of tests asks the demo railway and checks the plans' arithmetic and order, in
 * part against separate tickets runs. The other passes --service with a scripted server or an
 * unused port and false as Run's second argument, so that requests can be counted or made to fail.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "support/scripted_server.h"
#include "support/ticket_pages.h"
#include "tools/query_cli_fixture.h"

namespace morvane::cli {
namespace {

class TransfersCliTest : public QueryCliTest {
 protected:
  // The demo's trains of a route and day by code: departure and arrival.
  static std::map<std::string, std::pair<std::string, std::string>> TrainTimes(const std::string& date,
                                                                              const std::string& from,
                                                                              const std::string& to) {
    // EXPECT rather than ASSERT, because a fatal assertion can't return from a function with a
    // result. After a failed run the parsing below still goes ahead.
    const CliRun run = Run({"tickets", "--date", date, "--from", from, "--to", to, "--format", "json"});
    EXPECT_EQ(run.status, 0) << run.err;
    std::map<std::string, std::pair<std::string, std::string>> times;
    const nlohmann::json document = ParseJson(run.out);
    for (const auto& train : document["trains"]) {
      // A code listed twice keeps the times of its last entry.
      times[train["train_code"]] = {train["depart"], train["arrive"]};
    }
    return times;
  }
};

// Needs two-digit hours, since the minutes are read from the fourth character on: "08:05" gives 8
// * 60 + 5 = 485, but "8:30" would give 480.
int MinutesOf(const std::string& clock) { return std::stoi(clock.substr(0, 2)) * 60 + std::stoi(clock.substr(3)); }

// Against the demo railway: plans whose legs are trains the two direct queries list, at the times
// they list, with a change of 20 minutes to 6 hours, ranked by arrival.
TEST_F(TransfersCliTest, PlansWithOneChangeAgreeWithTheTwoDirectQueries) {
  const CliRun run = Run({"transfers", "--date", "2031-05-02", "--from", "北京", "--to", "上海", "--seat",
                          "second_class", "--limit", "8", "--format", "json"});
  ASSERT_EQ(run.status, 0) << run.err;
  ExpectMatchesSchema("transfers", run.out);
  const nlohmann::json document = ParseJson(run.out);
  const auto& plans = document["plans"];
  ASSERT_FALSE(plans.empty()) << run.out.substr(0, 2000);
  EXPECT_LE(plans.size(), 8u);
  EXPECT_LE(document["requests"].get<int>(), 13);
  // The count the command reports must match its own list of queries, one entry a request.
  EXPECT_EQ(document["queries"].size(), document["requests"].get<std::size_t>());
  // Below any possible arrival, so the first plan passes the order check.
  int last_arrival = -1;
  for (const auto& plan : plans) {
    const std::string station = plan["change_station"];
    EXPECT_NE(std::find(document["change_stations"].begin(), document["change_stations"].end(), station),
              document["change_stations"].end());
    const auto& first = plan["legs"][0];
    const auto& second = plan["legs"][1];
    EXPECT_EQ(first["train"]["from_station"], "北京");
    EXPECT_EQ(first["train"]["to_station"], station);
    EXPECT_EQ(second["train"]["from_station"], station);
    EXPECT_EQ(second["train"]["to_station"], "上海");
    // Pointers spare a copy of each leg's JSON. Each leg costs one more tickets run.
    for (const auto* leg : {&first, &second}) {
      EXPECT_EQ((*leg)["train"]["seats"]["second_class"]["available"], true);
      // Asks with the leg's own date, as the second leg may leave a day after the first.
      const auto times = TrainTimes((*leg)["date"], (*leg)["train"]["from_station"], (*leg)["train"]["to_station"]);
      const auto listed = times.find((*leg)["train"]["train_code"]);
      // Fatal, because the lines below dereference the iterator.
      ASSERT_NE(listed, times.end()) << leg->dump() << "\n" << plan.dump();
      EXPECT_EQ(listed->second.first, (*leg)["train"]["depart"]);
      EXPECT_EQ(listed->second.second, (*leg)["train"]["arrive"]);
    }
    // Minutes count from midnight of the first leg's date, and a different date on the second leg
    // is taken as the day after. Arriving at 23:30 with offset 0 is 1410, leaving at 00:10 the
    // next day is 1440 + 10 = 1450, so the wait is 40.
    const int day_of_second = second["date"] == first["date"] ? 0 : 1;
    const int arrives = first["train"]["arrival_day_offset"].get<int>() * 1440 + MinutesOf(first["train"]["arrive"]);
    const int leaves = day_of_second * 1440 + MinutesOf(second["train"]["depart"]);
    EXPECT_EQ(plan["wait_minutes"], leaves - arrives);
    EXPECT_GE(plan["wait_minutes"].get<int>(), 20);
    EXPECT_LE(plan["wait_minutes"].get<int>(), 360);
    // Adding the duration, not reading the arrival clock, keeps the sum right past midnight: 1450
    // + 300 = 1750. With a first departure at 20:00 (1200), the whole journey takes 550 minutes.
    const int arrival = leaves + second["train"]["duration_minutes"].get<int>();
    EXPECT_EQ(plan["total_minutes"], arrival - MinutesOf(first["train"]["depart"]));
    // Plans may tie on arrival.
    EXPECT_GE(arrival, last_arrival);
    last_arrival = arrival;
  }
}

TEST_F(TransfersCliTest, TableHasALineALegAndTheDirectTrainsFirst) {
  const CliRun run = Run({"transfers", "--date", "2031-05-02", "--from", "石家庄", "--to", "太原", "--limit", "2"});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto lines = Lines(run.out);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "方案\t日期\t" + kCaptionLine + "\t换乘站\t等候\t全程");
  std::size_t direct = 0;
  std::vector<std::string> numbers;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const auto fields = Fields(lines[i]);
    // Plan and date, 15 caption columns, then change station, wait and total: 20 fields, which
    // puts the change station at index 17.
    ASSERT_EQ(fields.size(), 20u) << lines[i];
    if (fields[0] == "直达") {
      EXPECT_TRUE(numbers.empty()) << "a direct train after a plan: " << lines[i];
      ++direct;
      continue;
    }
    numbers.push_back(fields[0]);
    EXPECT_FALSE(fields[17].empty());  // the change station
  }
  // Two lines a plan and --limit 2 make four lines. Direct trains don't use up the limit.
  EXPECT_EQ(numbers, (std::vector<std::string>{"1", "1", "2", "2"}));
  if (direct > 0) {
    EXPECT_NE(run.err.find(std::to_string(direct) + (direct == 1 ? " direct train has" : " direct trains have")),
              std::string::npos)
        << run.err;
  }
  EXPECT_NE(run.err.find("requests of at most 13"), std::string::npos) << run.err;
}

// services.ini sets the shortest change; --min-change overrides it.
TEST_F(TransfersCliTest, TheShortestChangeComesFromServicesIniOrTheOption) {
  const auto directory = std::filesystem::temp_directory_path() / "morvane_transfers_ini";
  std::filesystem::create_directories(directory);
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // command reads it.
  std::ofstream(directory / "services.ini") << "[services]\nMinimumChangeMinutes=90\n";
  struct Case {
    std::vector<std::string> extra;
    int shortest;
  };
  // The file stays in place for both cases, so 45 in the second shows the option beating the 90 in
  // the file.
  for (const Case& c : {Case{{}, 90}, Case{{"--min-change", "45"}, 45}}) {
    std::vector<std::string> args = {"transfers", "--date", "2031-05-02", "--from", "北京", "--to", "上海",
                                     "--format", "json"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const CliRun run = Run(args, true, directory);
    ASSERT_EQ(run.status, 0) << run.err;
    const nlohmann::json document = ParseJson(run.out);
    EXPECT_EQ(document["query"]["min_change_minutes"], c.shortest);
    // Without a plan the loop below would pass having checked nothing.
    ASSERT_FALSE(document["plans"].empty());
    for (const auto& plan : document["plans"]) EXPECT_GE(plan["wait_minutes"].get<int>(), c.shortest);
  }
  std::filesystem::remove_all(directory);
}

TEST_F(TransfersCliTest, BadOptionsAreUsageErrorsAndAskNothing) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // 361 is the first value above the range. For --seat and --limit only the start of the message
  // is fixed.
  const Case cases[] = {
      {{"--min-change", "361"}, "--min-change takes a whole number of minutes from 1 to 360"},
      {{"--min-change", "soon"}, "--min-change takes a whole number of minutes from 1 to 360"},
      {{"--seat", "bunk"}, "--seat"},
      {{"--limit", "0"}, "--limit"},
  };
  for (const Case& c : cases) {
    // A new server for each case, so the empty request list below speaks for that case alone.
    test::ScriptedServer service;
    std::vector<std::string> args = {"transfers", "--service", service.BaseUrl(), "--date", "2031-05-02",
                                     "--from", "北京", "--to", "上海"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CliRun run = Run(args, false);
    EXPECT_EQ(run.status, kExitBadUsage) << c.args[1];
    EXPECT_TRUE(run.err.starts_with("morvane-query: " + c.message)) << run.err;
    EXPECT_TRUE(service.Requests().empty());
  }
}

// Every leg arrives late, so that every station wants its next day too: 13 requests reach the
// service and no more.
TEST_F(TransfersCliTest, NeverMoreThanThirteenRequestsReachTheService) {
  test::ScriptedServer service;
  // This page answers every request, whatever route or day it asks for. Its only train leaves at
  // 20:00, before the 23:00 arrival, so no change works on the same day.
  const std::string late = test::TicketPage({"L1(北京-上海),北京,上海,20:00,23:00,03:00,--,--,--,--,--,--,有,--,--"});
  // 30 replies are well above the 13 allowed, so it is the command's own limit that ends the
  // requests, not a script that ran out.
  for (int i = 0; i < 30; ++i) service.Enqueue({test::MakeReply(late)});
  const CliRun run = Run({"transfers", "--service", service.BaseUrl(), "--date", "2031-05-02", "--from", "北京",
                          "--to", "上海", "--format", "json"},
                         false);
  ASSERT_EQ(run.status, 0) << run.err;
  // Counted at the server, independently of the figure the command reports about itself below.
  EXPECT_EQ(service.Requests().size(), 13u);
  const nlohmann::json document = ParseJson(run.out);
  EXPECT_EQ(document["requests"], 13);
  EXPECT_EQ(document["budget_spent"], true);
  EXPECT_NE(run.err.find("[13/13]"), std::string::npos) << run.err;
  ExpectMatchesSchema("transfers", run.out);
}

TEST_F(TransfersCliTest, AServiceThatCannotBeReachedIsAFailure) {
  const CliRun run = Run({"transfers", "--service", "http://127.0.0.1:" + std::to_string(test::UnusedLoopbackPort()),
                          "--date", "2031-05-02", "--from", "北京", "--to", "上海"},
                         false);
  EXPECT_EQ(run.status, kExitServiceFailed);
  // A failed run leaves stdout empty, without even a table header; the reason goes to stderr.
  EXPECT_TRUE(run.out.empty());
  EXPECT_NE(run.err.find("获取数据失败！"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace morvane::cli
