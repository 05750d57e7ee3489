#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "query/typed_rows.h"
#include "query/watch_command.h"
#include "support/scripted_server.h"
#include "support/ticket_pages.h"
#include "tools/query_cli_fixture.h"

namespace morvane::cli {
namespace {

using test::TicketPage;
using test::TrainRow;

constexpr const char* kNone = "--,--,无,--,--,--,无,--,无";

// One scripted answer per poll: a page of rows, or a failing exchange.
struct Answer {
  std::vector<std::string> rows;
  bool fails = false;
};

CliRun RunWatch(test::ScriptedServer& service, const std::vector<Answer>& answers, std::vector<std::string> options,
                std::function<CivilDate()> current_day = {}) {
  for (const Answer& answer : answers) {
    service.Enqueue({answer.fails ? test::MakeReply("busy", "503 Service Unavailable") : test::MakeReply(TicketPage(answer.rows))});
  }
  std::vector<std::string> args = {"watch", "--service", service.BaseUrl(), "--date", "2031-05-05", "--from", "北京",
                                   "--to", "上海", "--every", "0.01"};
  args.insert(args.end(), options.begin(), options.end());
  std::ostringstream out;
  std::ostringstream err;
  CliRun run;
  run.status = RunQueryCli(args, out, err, CliContext{kToday, "/nonexistent", std::move(current_day)});
  run.out = out.str();
  run.err = err.str();
  return run;
}

struct WatchCase {
  const char* name;
  std::vector<Answer> answers;
  std::vector<std::string> options;
  int status;
  std::vector<std::string> events;  // "EVENT TRAIN CLASSES", in order
  std::size_t polls;                // requests the service saw
};

class WatchCommandTest : public ::testing::TestWithParam<WatchCase> {};

// Answers that change from poll to poll give the same events in TSV and in JSON lines.
TEST_P(WatchCommandTest, EventsAsThePollsGo) {
  const WatchCase& c = GetParam();
  for (const char* format : {"tsv", "json"}) {
    test::ScriptedServer service;
    std::vector<std::string> options = c.options;
    options.insert(options.end(), {"--format", format});
    const CliRun run = RunWatch(service, c.answers, options);
    EXPECT_EQ(run.status, c.status) << format << ": " << run.err;
    EXPECT_EQ(service.Requests().size(), c.polls) << format;
    if (std::string(format) == "json") ExpectMatchesSchema("watch", run.out, true);
    std::vector<std::string> events;
    for (const std::string& line : Lines(run.out)) {
      if (std::string(format) == "tsv") {
        const auto fields = Fields(line);
        ASSERT_EQ(fields.size(), 4u + 15u) << line;
        events.push_back(fields[0] + " " + fields[2] + " " + fields[3]);
        EXPECT_EQ(fields[4].substr(0, fields[2].size()), fields[2]) << "the caption follows the classes: " << line;
        continue;
      }
      const nlohmann::json event = ParseJson(line);
      std::string classes;
      for (const auto& key : event["classes"]) {
        if (!classes.empty()) classes += ',';
        classes += key.get<std::string>();
      }
      events.push_back(event["event"].get<std::string>() + " " + event["train"]["train_code"].get<std::string>() + " " +
                       classes);
      EXPECT_EQ(event["date"], "2031-05-05");
      EXPECT_EQ(event["from"], "北京");
      // The train is the tickets command's object for the same row.
      const std::string code = AnsiFromUtf8(event["train"]["train_code"].get<std::string>());
      bool compared = false;
      for (const Answer& answer : c.answers) {
        for (const std::string& row : answer.rows) {
          std::string text = TrimBlanks(AnsiFromUtf8(TicketPage({row})));
          ScanRemainingTicketAnswer(text, [&](RemainingTicketCells cells) {
            if (compared || cells[kTrainCodeCell] != code || Utf8FromAnsi(cells[kFirstShownCell]) != event["train"]["caption"]) return;
            const nlohmann::json expected = nlohmann::json::parse(TicketJson(cells).dump());
            if (expected == event["train"]) compared = true;
          });
        }
      }
      EXPECT_TRUE(compared) << "no row of the answers gives " << line;
    }
    EXPECT_EQ(events, c.events) << format << "\n" << run.err;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Polls, WatchCommandTest,
    ::testing::Values(
        WatchCase{"NoneToSome",
                  {{{TrainRow("G1", kNone), TrainRow("D5", kNone)}},
                   {{TrainRow("G1", kNone), TrainRow("D5", kNone)}},
                   {{TrainRow("G1", "--,--,无,--,--,--,有,--,无"), TrainRow("D5", "--,--,无,--,--,--,无,--,3")}}},
                  {"--count", "3"},
                  0,
                  {"available G1 second_class", "available D5 no_seat"},
                  3},
        WatchCase{"SomeToNoneAndBack",
                  {{{TrainRow("G1", "有,--,无,--,--,--,无,--,无")}},
                   {{TrainRow("G1", kNone)}},
                   {{TrainRow("G1", "2,--,无,--,--,--,无,--,无")}}},
                  {"--count", "3"},
                  0,
                  {"available G1 hard_seat", "available G1 hard_seat"},
                  3},
        WatchCase{"TrainsClassesAndThreshold",
                  {{{TrainRow("G1", kNone), TrainRow("D5", kNone)}},
                   {{TrainRow("G1", "--,--,1,--,--,--,有,--,无"), TrainRow("D5", "--,--,无,--,--,--,有,--,无")}},
                   {{TrainRow("G1", "--,--,2,--,--,--,有,--,9"), TrainRow("D5", "--,--,无,--,--,--,有,--,无")}}},
                  // A code in small letters is the service's G1.
                  {"--count", "3", "--train", "g1", "--seat", "硬卧,no_seat", "--min", "2"},
                  0,
                  {"available G1 hard_sleeper,no_seat"},
                  3},
        WatchCase{"ATrainThatDisappears",
                  {{{TrainRow("G1", kNone), TrainRow("D5", kNone)}}, {{TrainRow("G1", kNone)}}},
                  {"--count", "2"},
                  0,
                  {"gone D5 "},
                  2},
        WatchCase{"AFailedPollKeepsTheLastAnswer",
                  {{{TrainRow("G1", kNone)}}, {{}, true}, {{TrainRow("G1", "有,--,无,--,--,--,无,--,无")}}},
                  {"--count", "3"},
                  0,
                  {"available G1 hard_seat"},
                  3},
        WatchCase{"UntilFoundStopsAtTheFirstTickets",
                  {{{TrainRow("G1", kNone)}}, {{TrainRow("G1", "--,--,无,--,--,--,5,--,无")}}, {{TrainRow("G1", kNone)}}},
                  {"--until-found", "--count", "10"},
                  0,
                  {"available G1 second_class"},
                  2},
        WatchCase{"UntilFoundWithoutTickets",
                  {{{TrainRow("G1", kNone)}}, {{TrainRow("G1", kNone)}}},
                  {"--until-found", "--count", "2"},
                  kExitNotFound,
                  {},
                  2}),
    [](const auto& info) { return std::string(info.param.name); });

// The pause announced after a poll, in milliseconds ("... (in 19 ms)").
long AnnouncedPause(const std::string& line) {
  const std::size_t at = line.rfind("(in ");
  if (at == std::string::npos || !line.ends_with(" ms)")) return -1;
  return std::stol(line.substr(at + 4));
}

TEST(WatchCommandFailures, FailedPollsAreReportedAndBackedOff) {
  test::ScriptedServer service;
  // The third request gets the server's "ok", which is no remaining-ticket answer.
  const CliRun run = RunWatch(service, {{{}, true}, {{}, true}}, {"--count", "4"});
  EXPECT_EQ(run.status, 0);
  const auto lines = Lines(run.err);
  ASSERT_EQ(lines.size(), 4u) << run.err;
  EXPECT_NE(lines[0].find("获取数据失败！ ("), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("503"), std::string::npos) << lines[0];
  EXPECT_NE(lines[2].find("获取数据失败！ (not a remaining-ticket answer)"), std::string::npos) << lines[2];
  // 10 ms doubled after each failure, with ±10 %.
  const long pauses[] = {AnnouncedPause(lines[0]), AnnouncedPause(lines[1]), AnnouncedPause(lines[2])};
  EXPECT_TRUE(pauses[0] >= 18 && pauses[0] <= 22) << lines[0];
  EXPECT_TRUE(pauses[1] >= 36 && pauses[1] <= 44) << lines[1];
  EXPECT_TRUE(pauses[2] >= 72 && pauses[2] <= 88) << lines[2];
}

TEST(WatchCommandFailures, TheWatchEndsWhenItsDayHasPassed) {
  test::ScriptedServer service;
  int calls = 0;
  const CliRun run = RunWatch(service, {{{TrainRow("G1", kNone)}}}, {"--until-found"}, [&] {
    return ++calls == 1 ? CivilDate{2031, 5, 5} : CivilDate{2031, 5, 6};
  });
  EXPECT_EQ(run.status, kExitNotFound);
  EXPECT_EQ(service.Requests().size(), 1u);
  EXPECT_TRUE(run.err.ends_with("morvane-query: 2031-05-05 has passed; the watch ends\n")) << run.err;
}

TEST(WatchCommandFailures, BadOptions) {
  const struct {
    std::vector<std::string> options;
    const char* message;
  } cases[] = {
      {{"--seat", "bunk"}, "--seat: \"bunk\" is not a seat class"},
      {{"--min", "0"}, "--min takes a number of seats"},
      {{"--every", "0"}, "--every takes a number of seconds above 0"},
      {{"--count", "-1"}, "--count takes a number of polls"},
      {{"--format", "csv"}, "watch writes --format tsv or json"},
      {{"--exec", ""}, "--exec takes the name of a program"},
  };
  for (const auto& c : cases) {
    test::ScriptedServer service;
    const CliRun run = RunWatch(service, {}, c.options);
    EXPECT_EQ(run.status, kExitBadUsage) << c.message;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_TRUE(service.Requests().empty());
  }
}

// SIGINT ends a watch at once, though its next poll is 30 s away, and cleanly: the events so far
// are written. The --exec program sends it, so that it comes after the first event.
TEST(WatchCommandFailures, CtrlCEndsTheWatch) {
  const std::filesystem::path program =
      std::filesystem::temp_directory_path() / ("morvane_interrupt_" + std::to_string(getpid()));
  std::ofstream(program) << "#!/bin/sh\nkill -INT $PPID\n";
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  test::ScriptedServer service;
  const CliRun run = RunWatch(service, {{{TrainRow("G1", "有,--,无,--,--,--,无,--,无")}}},
                              {"--every", "30", "--count", "2", "--exec", program.string()});
  std::filesystem::remove(program);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(service.Requests().size(), 1u);
  EXPECT_EQ(Lines(run.out).size(), 1u) << run.out;
  EXPECT_TRUE(run.err.ends_with("morvane-query: watch stopped\n")) << run.err;
}

// Text from the service reaches --exec's program as plain data: no shell reads it.
TEST(WatchCommandExec, ServiceTextReachesTheProgramAsData) {
  const std::filesystem::path directory = std::filesystem::temp_directory_path() / ("morvane_exec_" + std::to_string(getpid()));
  std::filesystem::create_directories(directory);
  const std::filesystem::path marker = directory / "pwned";
  const std::filesystem::path received = directory / "received";
  const std::filesystem::path program = directory / "on event";  // a blank in the name too
  {
    std::ofstream script(program);
    // The receiver writes what it got, one item a line, without evaluating any of it.
    script << "#!/bin/sh\nfor argument in \"$@\"; do printf '%s\\n' \"$argument\"; done > \"$WATCH_RECEIVED\"\n"
              "printf '%s\\n' \"$MORVANE_CAPTION\" \"$MORVANE_SEATS\" \"$MORVANE_TRAIN\" >> \"$WATCH_RECEIVED\"\n";
  }
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  setenv("WATCH_RECEIVED", received.c_str(), 1);
  const std::string hostile = "G1(北京$(touch " + marker.string() + ")`touch " + marker.string() + "` | rm -rf ~ & > * '-上海)";
  test::ScriptedServer service;
  const CliRun run = RunWatch(
      service,
      {{{hostile + ",北京,上海,08:00,12:30,4:30,--,--,无,--,--,--,有,--,无"}}},
      {"--count", "1", "--exec", program.string()});
  unsetenv("WATCH_RECEIVED");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_FALSE(std::filesystem::exists(marker));
  std::ifstream file(received);
  std::stringstream text;
  text << file.rdbuf();
  EXPECT_EQ(Lines(text.str()), (std::vector<std::string>{"available", "G1", "second_class", hostile, "2031-05-05", "北京",
                                                          "上海", hostile, "second_class=有", "G1"}))
      << run.err;
  std::filesystem::remove_all(directory);
}

TEST(WatchCommandExec, AProgramThatCannotStartIsReported) {
  test::ScriptedServer service;
  const CliRun run = RunWatch(service, {{{TrainRow("G1", "有,--,无,--,--,--,无,--,无")}}},
                              {"--count", "1", "--exec", "/nonexistent/morvane-on-event"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(Lines(run.out).size(), 1u);
  EXPECT_NE(run.err.find("--exec /nonexistent/morvane-on-event: cannot start it"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace morvane::cli
