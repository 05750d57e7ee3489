// morvane-query watch for a day that is not on sale yet: no request before its opening, the first
// poll at the opening plus its jitter, refusals after it polled on as "not on sale".

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "queries/route_and_day.h"
#include "support/scripted_server.h"
#include "support/still_pacing_clock.h"
#include "support/ticket_pages.h"
#include "tools/query_cli_fixture.h"
#include "watch/sale_opening.h"

namespace morvane::cli {
namespace {

using morvane::test::StillPacingClock;

using namespace std::chrono_literals;
using TimePoint = std::chrono::system_clock::time_point;
using test::TicketPage;
using test::TrainRow;

// The instant of a time of day in China (UTC+8 since 1991).
TimePoint InChina(CivilDate day, int hour, int minute) {
  return std::chrono::sys_days{std::chrono::year{day.Year} / day.Month / day.Day} + std::chrono::hours{hour - 8} +
         std::chrono::minutes{minute};
}

// The watch's own words for an instant: local time, to the second.
std::string Local(TimePoint when) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  return text;
}

// A clock that runs speed times faster than real time from start, as the demo service's --speed.
class FastClock final : public PacingClock {
 public:
  FastClock(TimePoint start, int speed) : start_(start), speed_(speed), began_(std::chrono::steady_clock::now()) {}
  TimePoint Now() override {
    return start_ + std::chrono::duration_cast<std::chrono::system_clock::duration>(
                        (std::chrono::steady_clock::now() - began_) * speed_);
  }
  void Sleep(std::chrono::milliseconds duration, const PostCancel* cancel) override {
    const auto end = std::chrono::steady_clock::now() + duration / speed_;
    while ((cancel == nullptr || !cancel->IsCancelled()) && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(end - std::chrono::steady_clock::now(), 5ms));
    }
  }

 private:
  TimePoint start_;
  int speed_;
  std::chrono::steady_clock::time_point began_;
};

CliRun RunWatch(std::vector<std::string> args, PacingClock& clock,
                const std::filesystem::path& directory = std::filesystem::path("/nonexistent")) {
  args.insert(args.begin(), "watch");
  std::ostringstream out;
  std::ostringstream err;
  CliContext context{std::nullopt, directory, [&clock] { return ChinaDateAt(clock.Now()); }};
  context.watch_clock = &clock;
  CliRun run;
  run.status = RunQueryCli(args, out, err, context);
  run.out = out.str();
  run.err = err.str();
  return run;
}

std::vector<nlohmann::json> JsonLines(const std::string& out) {
  std::vector<nlohmann::json> lines;
  for (const std::string& line : Lines(out)) lines.push_back(ParseJson(line));
  return lines;
}

// The demo service at 07:59 in China with its clock 600 times faster, the newest day's sale at
// 08:00: the watch asks nothing until then, and its first poll, at the opening plus the jitter,
// gets the day's trains (the service refuses the day before 08:00).
TEST(PreSaleWatchTest, TheWatchStartsAtTheDemoServicesOpening) {
  constexpr int kSpeed = 600;
  const CivilDate today{2031, 5, 1};
  FastClock clock(InChina(today, 7, 59), kSpeed);
  demo::DemoService service(demo::ServiceClock(demo::MinuteOf(today, 7 * 60 + 59), kSpeed, 8 * 60));
  service.Start("127.0.0.1", 0);
  const CivilDate newest = AddDays(today, kQueryDayCount - 1);
  const CliRun run = RunWatch({"--service", service.BaseUrl(), "--date", IsoDate(newest), "--from", "北京", "--to",
                               "上海", "--format", "json", "--until-found", "--count", "3"},
                              clock);
  ASSERT_EQ(run.status, 0) << run.err;
  ExpectMatchesSchema("watch", run.out, true);
  const auto lines = JsonLines(run.out);
  ASSERT_GE(lines.size(), 2u) << run.out;
  EXPECT_EQ(lines[0]["event"], "not_on_sale");
  EXPECT_EQ(lines[0]["polled"], false);
  EXPECT_EQ(lines[0]["opens_at"], "2031-05-01T08:00+08:00");
  const TimePoint opening = InChina(today, 8, 0);
  const std::string first_poll = lines[0]["next_poll_at"];
  EXPECT_GE(first_poll, Local(opening + PreSaleWait::kLeastJitter));
  EXPECT_LE(first_poll, Local(opening + PreSaleWait::kMostJitter));
  // The first answer had the day's trains: no poll came before the service's opening.
  EXPECT_EQ(lines[1]["event"], "available") << run.out;
  EXPECT_GE(std::string(lines[1]["polled_at"]), first_poll);
  EXPECT_LE(std::string(lines[1]["polled_at"]), Local(opening + PreSaleWait::kMostJitter + 5s));
  EXPECT_EQ(run.err.find("refused"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("morvane-query: " + IsoDate(newest) + " is not on sale yet: it goes on sale on 2031-05-01 at "
                         "08:00 China time"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("poll 1 at "), std::string::npos) << run.err;
}

// A day beyond the days on sale, at a station whose sale opens later than the setting: the watch
// sleeps to the opening without a request, then the service's refusals are "not on sale" (told
// once in JSON, on every poll on stderr, no failure, no back-off) until the day's trains come.
TEST(PreSaleWatchTest, RefusalsAfterTheOpeningArePolledAsNotOnSale) {
  const CivilDate today{2031, 5, 31};
  const CivilDate day = AddDays(today, kQueryDayCount);  // 2031-06-15, on sale from 2031-06-01
  for (const std::string format : {"json", "tsv"}) {
    SCOPED_TRACE(format);
    test::ScriptedServer server;
    for (const char* reply : {"no", "no"}) server.Enqueue({test::MakeReply(reply)});
    server.Enqueue({test::MakeReply(TicketPage({TrainRow("G1", "--,--,--,--,--,--,有,--,--")}))});
    StillPacingClock clock(InChina(today, 21, 15));
    const CliRun run = RunWatch({"--service", server.BaseUrl(), "--date", IsoDate(day), "--from", "北京", "--to", "上海",
                                 "--every", "0.01", "--count", "3", "--sale-opens", "09:30", "--format", format},
                                clock);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(server.Requests().size(), 3u);
    const TimePoint opening = InChina({2031, 6, 1}, 9, 30);
    EXPECT_GE(clock.Now(), opening + PreSaleWait::kLeastJitter);
    EXPECT_LE(clock.Now(), opening + PreSaleWait::kMostJitter + 1s) << "the refusals kept their 10 ms pace";
    std::size_t refusals = 0;
    for (std::size_t at = run.err.find("not on sale yet (the service refused the day); next poll"); at != std::string::npos;
         at = run.err.find("not on sale yet (the service refused the day)", at + 1)) {
      ++refusals;
    }
    EXPECT_EQ(refusals, 2u) << run.err;
    EXPECT_EQ(run.err.find("no poll got an answer"), std::string::npos) << run.err;
    if (format == "tsv") {
      const auto lines = Lines(run.out);
      ASSERT_EQ(lines.size(), 1u) << "stdout holds the trains' events only: " << run.out;
      EXPECT_EQ(Fields(lines[0])[0], "available");
      continue;
    }
    ExpectMatchesSchema("watch", run.out, true);
    const auto lines = JsonLines(run.out);
    ASSERT_EQ(lines.size(), 3u) << run.out;
    EXPECT_EQ(lines[0]["event"], "not_on_sale");
    EXPECT_EQ(lines[0]["polled"], false);
    EXPECT_EQ(lines[0]["at"], Local(InChina(today, 21, 15)));
    EXPECT_EQ(lines[0]["opens_at"], "2031-06-01T09:30+08:00");
    EXPECT_EQ(lines[1]["event"], "not_on_sale");
    EXPECT_EQ(lines[1]["polled"], true);
    EXPECT_EQ(lines[1]["at"], lines[0]["next_poll_at"]) << "the first poll came when the wait said";
    EXPECT_EQ(lines[2]["event"], "available");
  }
}

// A day beyond the reach and a time of day that does not read are usage errors; services.ini's
// SaleOpens sets the opening.
TEST(PreSaleWatchTest, TheReachTheSettingAndTheOptions) {
  const CivilDate today{2031, 5, 1};
  StillPacingClock clock(InChina(today, 12, 0));
  const struct {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {{"--date", "2031-07-01"}, 2,
       "morvane-query: --date 2031-07-01 is not a day a watch can wait for: choose one from 2031-05-01 to 2031-06-30"},
      {{"--date", "2031-05-20", "--sale-opens", "8:00"}, 2, "morvane-query: --sale-opens takes a time of day HH:MM"},
      {{"--date", "2031-05-20", "--sale-opens", "24:00"}, 2, "morvane-query: --sale-opens takes a time of day HH:MM"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"--service", "http://127.0.0.1:9", "--from", "北京", "--to", "上海"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CliRun run = RunWatch(args, clock);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(run.err.substr(0, c.err.size()), c.err);
  }

  const std::filesystem::path directory =
      std::filesystem::temp_directory_path() / ("morvane_presale_" + std::to_string(::getpid()));
  std::filesystem::create_directories(directory);
  std::ofstream(directory / "services.ini") << "[services]\nSaleOpens=15:30\n";
  test::ScriptedServer server;
  server.Enqueue({test::MakeReply(TicketPage({TrainRow("G1", "--,--,--,--,--,--,有,--,--")}))});
  StillPacingClock waiting(InChina(today, 12, 0));
  const CliRun run = RunWatch({"--service", server.BaseUrl(), "--date", "2031-05-20", "--from", "北京", "--to", "上海",
                               "--format", "json", "--count", "1"},
                              waiting, directory);
  std::filesystem::remove_all(directory);
  const auto lines = JsonLines(run.out);
  ASSERT_FALSE(lines.empty()) << run.err;
  EXPECT_EQ(lines[0]["opens_at"], "2031-05-06T15:30+08:00");
  EXPECT_GE(waiting.Slept(), 5 * 24h + 3h + 30min + PreSaleWait::kLeastJitter) << "slept to the opening";
}

}  // namespace
}  // namespace morvane::cli
