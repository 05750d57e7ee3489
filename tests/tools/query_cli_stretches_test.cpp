// The stretches command against the demo service, whose seats sell stretch by stretch: at its
// standing clock G817's 天津 to 秦皇岛 on 2031-05-02 is sold out in every class, and so are the
// stretches a stop longer at either end, while the one longer at both ends has seats.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scripted_server.h"
#include "support/ticket_pages.h"
#include "tools/query_cli_fixture.h"

namespace morvane::cli {
namespace {

// Runs against the demo service, which here answers both the timetable query and the ticket
// queries.
class StretchesCliTest : public QueryCliTest {
 protected:
  // Run adds --service behind the command, so this list needs just the timetable address. The
  // extra options go last.
  static CliRun Stretches(std::vector<std::string> extra) {
    std::vector<std::string> args = {"stretches",     "--timetable-service", service_->BaseUrl(), "--date",
                                     "2031-05-02",    "--from",              "天津",              "--to",
                                     "秦皇岛",        "--train",             "G817"};
    args.insert(args.end(), extra.begin(), extra.end());
    return Run(args);
  }
};

TEST_F(StretchesCliTest, FindsTheStretchLongerAtBothEndsWithSeats) {
  // The wanted stretch itself: listed, but sold out.
  const CliRun wanted = Run({"tickets", "--date", "2031-05-02", "--from", "天津", "--to", "秦皇岛", "--format", "json"});
  ASSERT_EQ(wanted.status, kExitSuccess) << wanted.err;
  // Set as soon as G817 is found in the list; that its seats are gone is checked class by class in
  // the loop. Without the flag, a list lacking the train would pass unnoticed.
  bool sold_out = false;
  // The document needs a name of its own: looping over a member of a temporary would leave the
  // loop with a dangling reference.
  const nlohmann::json listed = ParseJson(wanted.out);
  for (const auto& train : listed["trains"]) {
    if (train["train_code"] != "G817") continue;
    sold_out = true;
    for (const auto& [key, seat] : train["seats"].items()) {
      EXPECT_NE(seat["available"], true) << key;
    }
  }
  ASSERT_TRUE(sold_out) << "G817 is not listed";

  const CliRun run = Stretches({});
  EXPECT_EQ(run.status, kExitSuccess) << run.err;
  const auto lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 2u) << run.out;
  EXPECT_EQ(lines[0], "区间\t日期\t上下车\t" + kCaptionLine);
  const auto fields = Fields(lines[1]);
  // Three columns of the stretch come before the 15 of kCaptionLine, so the train code is field 3
  // and its two stations are fields 4 and 5, which field 0 joins with a hyphen.
  ASSERT_EQ(fields.size(), 18u) << lines[1];
  EXPECT_EQ(fields[1], "2031-05-02");
  EXPECT_TRUE(fields[2].starts_with("board at ")) << fields[2];
  EXPECT_TRUE(fields[2].find("(1 stop before 天津)") != std::string::npos) << fields[2];
  EXPECT_TRUE(fields[2].find("(1 stop after 秦皇岛)") != std::string::npos) << fields[2];
  EXPECT_TRUE(fields[3].starts_with("G817(")) << fields[3];
  EXPECT_EQ(fields[0], fields[4] + "-" + fields[5]);
  // The nearest first: one earlier, one later, then both; each a progress line.
  const auto err = Lines(run.err);
  ASSERT_GE(err.size(), 3u) << run.err;
  EXPECT_TRUE(err[0].starts_with("morvane-query: [1/7] ")) << err[0];
  EXPECT_TRUE(err[2].starts_with("morvane-query: [3/7] ")) << err[2];
  EXPECT_TRUE(err[2].ends_with(": seats")) << err[2];
}

TEST_F(StretchesCliTest, JsonListsEveryStretchTriedAndTheSchemaTakesIt) {
  const CliRun run = Stretches({"--format", "json", "--all"});
  EXPECT_EQ(run.status, kExitSuccess) << run.err;
  ExpectMatchesSchema("stretches", run.out);
  const nlohmann::json document = ParseJson(run.out);
  EXPECT_EQ(document["query"]["train"], "G817");
  // Each stretch tried costs one ticket query, and --all lists those without seats too, so the two
  // counts agree.
  EXPECT_EQ(document["requests"], document["stretches"].size());
  EXPECT_LE(document["requests"].get<int>(), 8);
  const auto& first = document["stretches"][0];
  // The search begins one stop earlier with the end unchanged. Index 2, checked below, is the
  // stretch longer by a stop at both ends.
  EXPECT_EQ(first["earlier"], 1);
  EXPECT_EQ(first["later"], 0);
  EXPECT_EQ(first["to"], "秦皇岛");
  EXPECT_EQ(first["outcome"], "no_seats");
  EXPECT_EQ(first["train"]["train_code"], "G817");
  EXPECT_EQ(document["stretches"][2]["outcome"], "seats");
  EXPECT_GE(document["found"].get<int>(), 1);
}

// Each case ends before a stretch is reported, so stdout stays empty, without even the captions.
// An unknown train is the service's answer and gives kExitServiceFailed; the other cases are usage
// errors.
TEST_F(StretchesCliTest, FailuresAndNothingFound) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* message;
  };
  const Case cases[] = {
      {"the whole run", {"stretches", "--date", "2031-05-02", "--from", "天津", "--to", "天津", "--train", "G817"},
       kExitBadUsage, "reaches --to before --from"},
      {"not a stop", {"stretches", "--date", "2031-05-02", "--from", "天津", "--to", "上海", "--train", "G817"},
       kExitBadUsage, "does not stop at 上海"},
      {"no such train", {"stretches", "--date", "2031-05-02", "--from", "天津", "--to", "上海", "--train", "G99999"},
       kExitServiceFailed, "没有该趟次数据！"},
      {"no train", {"stretches", "--date", "2031-05-02", "--from", "天津", "--to", "上海"}, kExitBadUsage,
       "--train CODE is needed"},
      {"bad class", {"stretches", "--date", "2031-05-02", "--from", "天津", "--to", "上海", "--train", "G1", "--seat",
                     "sofa"}, kExitBadUsage, "--seat"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    // The option goes behind the command name, which has to stay first; Run then puts --service in
    // the same place.
    args.insert(args.begin() + 1, {"--timetable-service", service_->BaseUrl()});
    const CliRun run = Run(args);
    EXPECT_EQ(run.status, c.status) << c.name << "\n" << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.name << "\n" << run.err;
    EXPECT_TRUE(run.out.empty()) << c.name;
  }
}

// A scripted service: the timetable, then answers without seats until the budget is spent;
// the server sees the timetable query and eight ticket queries, and the exit status is 3.
TEST(StretchesCli, NoStretchWithinTheBudgetExitsThree) {
  test::ScriptedServer service;
  std::string timetable = "<html><table><thead><tr><th>x</th></tr></thead>\n";
  // Eight stops, an hour apart from 01:00 to 08:00. The fixed 0 before the hour holds up to nine
  // stops, and the list of names needs an entry for each turn of the loop.
  for (int i = 0; i < 8; ++i) {
    timetable += "<tr>\n<td>G5</td>\n<td>" + std::to_string(i + 1) + "</td>\n<td>" +
                 std::vector<std::string>{"北京", "天津", "沧州", "德州", "济南", "泰安", "枣庄", "徐州"}[i] +
                 "</td>\n<td>0" + std::to_string(i + 1) + ":00</td>\n<td>0" + std::to_string(i + 1) +
                 ":02</td>\n<td>2分</td>\n<td>" + std::to_string(i) + ":00</td>\n<td>" + std::to_string(80 * i) +
                 "</td>\n</tr>\n";
  }
  // Both services are this one server with a single queue, so the timetable has to come first: it
  // is asked for before any tickets.
  service.Enqueue({test::MakeReply(timetable + "</TABLE>")});
  // More replies than the budget of eight allows, so the run must stop because of the budget and
  // not because the queue is empty.
  for (int i = 0; i < 12; ++i) {
    service.Enqueue({test::MakeReply(test::TicketPage({"G5(北京-徐州),x,y,08:00,12:30,4:30,--,--,--,--,--,--,无,--,--"}))});
  }
  std::ostringstream out;
  std::ostringstream err;
  const int status = RunQueryCli({"stretches", "--service", service.BaseUrl(), "--timetable-service", service.BaseUrl(),
                                  "--date", "2031-05-05", "--from", "德州", "--to", "济南", "--train", "g5"},
                                 out, err, CliContext{kToday, "/nonexistent"});
  EXPECT_EQ(status, 3) << err.str();
  // One timetable query and eight ticket queries.
  EXPECT_EQ(service.Requests().size(), 9u);
  // 德州 has three stops before it and 济南 three after it. That makes 4 starts times 4 ends, less the
  // wanted stretch itself: 15 longer stretches, of which the budget reaches 8. The train given as
  // g5 is named G5.
  EXPECT_NE(err.str().find("no stretch with seats of the train G5 among 8 of the 15 longer stretches (8 ticket queries"),
            std::string::npos)
      << err.str();
  EXPECT_EQ(Lines(out.str()).size(), 1u) << out.str();  // the captions only
}

}  // namespace
}  // namespace morvane::cli
