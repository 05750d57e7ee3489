#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "queries/query_dates.h"
#include "query/text_argument.h"
#include "query/typed_rows.h"
#include "query/watch_command.h"
#include "support/scripted_server.h"
#include "support/ticket_pages.h"
#include "tools/query_cli_fixture.h"

extern char** environ;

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

// The CSV header: the event's own columns, then the ticket list's captions.
const std::vector<std::string> kCsvHeader = {"event", "polled_at", "train_code", "classes", "车次", "发站", "到站",
                                             "发时", "到时", "历时", "硬座", "软座", "硬卧", "软卧", "特等座",
                                             "一等座", "二等座", "高级软卧", "无座"};

// Answers that change from poll to poll give the same events in TSV, CSV and JSON lines.
TEST_P(WatchCommandTest, EventsAsThePollsGo) {
  const WatchCase& c = GetParam();
  for (const std::string format : {"tsv", "csv", "json"}) {
    test::ScriptedServer service;
    std::vector<std::string> options = c.options;
    options.insert(options.end(), {"--format", format});
    const CliRun run = RunWatch(service, c.answers, options);
    EXPECT_EQ(run.status, c.status) << format << ": " << run.err;
    EXPECT_EQ(service.Requests().size(), c.polls) << format;
    if (format == "json") ExpectMatchesSchema("watch", run.out, true);
    std::vector<std::vector<std::string>> records;
    if (format == "csv") {
      const auto read = ReadCsv(run.out);
      ASSERT_TRUE(read.has_value()) << run.out;
      ASSERT_FALSE(read->empty()) << "the header comes first, also without events";
      EXPECT_EQ(read->front(), kCsvHeader);
      records.assign(read->begin() + 1, read->end());
    } else if (format == "tsv") {
      for (const std::string& line : Lines(run.out)) records.push_back(Fields(line));
    }
    std::vector<std::string> events;
    for (const auto& fields : records) {
      ASSERT_EQ(fields.size(), 4u + 15u) << format << ": " << run.out;
      events.push_back(fields[0] + " " + fields[2] + " " + fields[3]);
      EXPECT_EQ(fields[4].substr(0, fields[2].size()), fields[2]) << "the caption follows the classes: " << run.out;
    }
    for (const std::string& line : format == "json" ? Lines(run.out) : std::vector<std::string>{}) {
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
            const nlohmann::json expected = nlohmann::json::parse(TicketJson(TicketRowOf(cells)).dump());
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
                  2},
        // A watch that never had an answer failed, whatever it was waiting for.
        WatchCase{"EveryPollFails", {{{}, true}, {{}, true}}, {"--count", "2"}, kExitServiceFailed, {}, 2},
        WatchCase{"EveryPollFailsUntilFound",
                  {{{}, true}, {{}, true}},
                  {"--until-found", "--count", "2"},
                  kExitServiceFailed,
                  {},
                  2},
        WatchCase{"NothingListensAtTheAddress",
                  {},
                  {"--count", "2", "--service", "http://127.0.0.1:" + std::to_string(test::UnusedLoopbackPort())},
                  kExitServiceFailed,
                  {},
                  0}),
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
  EXPECT_EQ(run.status, kExitServiceFailed);
  const auto lines = Lines(run.err);
  ASSERT_EQ(lines.size(), 5u) << run.err;
  EXPECT_EQ(lines[4], "morvane-query: no poll got an answer from the service");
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
      // The one reading of --seat that tickets has: "," names no class, which is not every class.
      {{"--seat", "bunk"}, "--seat takes seat classes hard_seat (硬座), soft_seat (软座)"},
      {{"--seat", " , "}, "--seat needs at least one seat class: hard_seat (硬座)"},
      {{"--min", "0"}, "--min takes a number of seats"},
      {{"--every", "0"}, "--every takes a number of seconds above 0"},
      {{"--count", "-1"}, "--count takes a number of polls"},
      {{"--format", "xml"}, "--format takes tsv, csv or json"},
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

// At the first answer the watch names, once, the trains of --train that the answer lacks: a code
// that matches in another case is listed, a code given twice is named once.
TEST(WatchCommandTrains, TrainsTheAnswerDoesNotListAreNamedOnce) {
  const struct {
    const char* trains;
    std::vector<Answer> answers;
    const char* named;  // nullptr: no such line
  } cases[] = {
      {"G1,G3,ZZZ9", {{{TrainRow("G1", kNone), TrainRow("D5", kNone)}}, {{TrainRow("G1", kNone)}}}, "G3, ZZZ9"},
      {"g1,G3,g3", {{{TrainRow("G1", kNone)}}, {{TrainRow("G1", kNone)}}}, "G3"},
      {"G1,D5", {{{TrainRow("G1", kNone), TrainRow("D5", kNone)}}, {{TrainRow("G1", kNone)}}}, nullptr},
      // Not before an answer has come: a failed poll lists nothing.
      {"G1,G3", {{{}, true}, {{TrainRow("G1", kNone)}}}, "G3"},
  };
  for (const auto& c : cases) {
    test::ScriptedServer service;
    const CliRun run = RunWatch(service, c.answers, {"--count", "2", "--train", c.trains});
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<std::string> named;
    for (const std::string& line : Lines(run.err)) {
      if (line.find("lists no train") != std::string::npos) named.push_back(line);
    }
    if (c.named == nullptr) {
      EXPECT_TRUE(named.empty()) << c.trains << ": " << run.err;
      continue;
    }
    EXPECT_EQ(named, std::vector<std::string>{"morvane-query: the answer lists no train " + std::string(c.named) +
                                              " (--train); the watch goes on"})
        << c.trains << ": " << run.err;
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

// morvane-query watch as a program of its own process group, as a shell starts it at a
// terminal, with its three standard streams in pipes.
class WatchProcess final {
 public:
  WatchProcess(std::vector<std::string> args, const std::string& input) {
    args.insert(args.begin(), MORVANE_QUERY_BINARY);
    int in[2];
    int out[2];
    int err[2];
    EXPECT_EQ(pipe2(in, O_CLOEXEC), 0);
    EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
    EXPECT_EQ(pipe2(err, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    EXPECT_EQ(posix_spawn(&pid_, argv[0], &actions, &attributes, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(in[0]);
    close(out[1]);
    close(err[1]);
    // Text typed at the terminal, for a program that would read the watch's input.
    EXPECT_EQ(write(in[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
    close(in[1]);
    out_fd_ = out[0];
    err_fd_ = err[0];
  }

  ~WatchProcess() {
    if (pid_ > 0 && !status_) {
      kill(-pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_fd_ >= 0) close(out_fd_);
    if (err_fd_ >= 0) close(err_fd_);
  }
  WatchProcess(const WatchProcess&) = delete;
  WatchProcess& operator=(const WatchProcess&) = delete;

  // Reads both streams until stderr holds text; false when the deadline passed or they closed.
  bool AwaitErr(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    while (err.find(text) == std::string::npos) {
      if (!ReadSome(deadline)) return false;
    }
    return true;
  }

  void Signal(int signal, bool whole_group) { kill(whole_group ? -pid_ : pid_, signal); }

  // Reads both streams to their end and waits for the exit status; nothing after the deadline.
  std::optional<int> Finish() {
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    while (ReadSome(deadline)) {
    }
    while (!status_ && std::chrono::steady_clock::now() < deadline) {
      int raw = 0;
      if (waitpid(pid_, &raw, WNOHANG) == pid_) {
        status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
      } else {
        poll(nullptr, 0, 20);
      }
    }
    return status_;
  }

  std::string out;
  std::string err;

 private:
  static constexpr std::chrono::seconds kDeadline{60};

  // One read from whichever stream has something; false at the end of both or the deadline.
  bool ReadSome(std::chrono::steady_clock::time_point deadline) {
    pollfd streams[2] = {{out_fd_, POLLIN, 0}, {err_fd_, POLLIN, 0}};
    if (out_fd_ < 0 && err_fd_ < 0) return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || poll(streams, 2, static_cast<int>(left.count())) <= 0) return false;
    for (int i = 0; i < 2; ++i) {
      if (streams[i].revents == 0) continue;
      int& fd = i == 0 ? out_fd_ : err_fd_;
      char buffer[4096];
      const ssize_t got = read(fd, buffer, sizeof buffer);
      if (got > 0) {
        (i == 0 ? out : err).append(buffer, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        close(fd);
        fd = -1;
      }
    }
    return true;
  }

  pid_t pid_ = 0;
  int out_fd_ = -1;
  int err_fd_ = -1;
  std::optional<int> status_;
};

// A scratch directory with an executable script in it, removed afterwards.
class ScriptDirectory final {
 public:
  ScriptDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "morvane_watch_XXXXXX").string();
    EXPECT_NE(mkdtemp(pattern.data()), nullptr);
    path_ = pattern;
  }
  ~ScriptDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::string Script(const std::string& body) const {
    const std::filesystem::path script = path_ / "on-event";
    std::ofstream(script) << "#!/bin/sh\n" << body;
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    return script.string();
  }

 private:
  std::filesystem::path path_;
};

// The built program against a scripted service: two trains with seats, so two events and two
// runs of the --exec program, unless the watch stops in between.
std::vector<std::string> ProcessWatchArgs(test::ScriptedServer& service, const std::string& program,
                                          const char* every) {
  service.Enqueue({test::MakeReply(TicketPage({TrainRow("G1", "有,--,无,--,--,--,无,--,无"),
                                               TrainRow("D5", "有,--,无,--,--,--,无,--,无")}))});
  return {"watch", "--service", service.BaseUrl(), "--date", IsoDate(AddDays(ChinaToday(), 3)), "--from", "北京",
          "--to", "上海", "--every", every, "--count", "2", "--exec", program};
}

// The program reads nothing of what is typed at the watch, and what it prints goes to stderr:
// stdout holds the event lines only.
TEST(WatchCommandProcess, TheProgramsOutputStaysOffTheEventStream) {
  ScriptDirectory directory;
  const std::string program = directory.Script("echo \"program says $1 $2\"\nprintf 'it read [%s]\\n' \"$(cat)\"\n");
  test::ScriptedServer service;
  WatchProcess watch(ProcessWatchArgs(service, program, "0.01"), "typed at the terminal\n");
  ASSERT_EQ(watch.Finish(), std::optional<int>(0)) << watch.err;
  const auto lines = Lines(watch.out);
  ASSERT_EQ(lines.size(), 2u) << watch.out;
  for (const std::string& line : lines) EXPECT_TRUE(line.starts_with("available\t")) << line;
  for (const char* text : {"program says available G1\n", "program says available D5\n", "it read []\n"}) {
    EXPECT_NE(watch.err.find(text), std::string::npos) << text << " in " << watch.err;
  }
  EXPECT_EQ(watch.err.find("typed"), std::string::npos) << watch.err;
}

// SIGINT or SIGTERM while a program runs: no further program starts, the running one gets its
// time, then SIGTERM, then SIGKILL, and the watch ends though its next poll is an hour away.
TEST(WatchCommandProcess, ASignalWhileAProgramRuns) {
  const struct {
    const char* name;
    const char* script;  // says "started TRAIN" first
    int signal;
    bool whole_group;  // as Ctrl+C at a terminal reaches the watch and its program
    std::vector<const char*> said;
  } cases[] = {
      {"the program ends within its time", "echo \"started $2\" >&2\nsleep 1\necho \"finished $2\" >&2\n", SIGTERM,
       false, {"finished G1", "watch stopped"}},
      {"a program that outlasts its time",
       "echo \"started $2\" >&2\ntrap 'echo \"got TERM\" >&2' TERM\nwhile :; do sleep 0.1; done\n", SIGINT, false,
       {"got TERM", ": still running 5 s after the stop, killed 2 s after SIGTERM", "watch stopped"}},
      {"Ctrl+C at a terminal", "echo \"started $2\" >&2\nexec sleep 60\n", SIGINT, true,
       {"ended by signal 2", "watch stopped"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptDirectory directory;
    test::ScriptedServer service;
    WatchProcess watch(ProcessWatchArgs(service, directory.Script(c.script), "3600"), "");
    ASSERT_TRUE(watch.AwaitErr("started G1\n")) << watch.err;
    watch.Signal(c.signal, c.whole_group);
    ASSERT_EQ(watch.Finish(), std::optional<int>(0)) << watch.err;
    for (const char* text : c.said) EXPECT_NE(watch.err.find(text), std::string::npos) << text << " in " << watch.err;
    EXPECT_EQ(watch.err.find("started D5"), std::string::npos) << watch.err;
    // Both events are written all the same.
    EXPECT_EQ(Lines(watch.out).size(), 2u) << watch.out;
    EXPECT_EQ(service.Requests().size(), 1u);
  }
}

}  // namespace
}  // namespace morvane::cli
