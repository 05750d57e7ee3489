/*
 * Checks how ticket queries are spaced, counted, cancelled and kept for reuse. A DayScript answers
 * the posts in memory, RunDays turns what QueryTicketDays reports through its callbacks into plain
 * lists, and a StillPacingClock lets pauses be compared exactly. PacedTicketQueries is driven
 * directly with a small budget, and TicketDaysProblem is checked at the edges of the sale period.
 */
#include "queries/paced_requests.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/gbk.h"
#include "support/still_pacing_clock.h"
#include "support/ticket_pages.h"
#include "web/form_post_client.h"

namespace morvane {
namespace {

using morvane::test::StillPacingClock;

using std::chrono::milliseconds;

// Answers every post from the script by the day its body asks for; a day missing from the script fails the exchange. Each post takes `takes` of the clock.
struct DayScript {
  std::map<std::string, std::string> pages;  // the body's day text -> page (UTF-8)
  // Null means a post takes no time. If set, it has to be the clock handed to the query, since the
  // pause depends on the time passed there.
  StillPacingClock* clock = nullptr;
  milliseconds takes{0};
  std::vector<std::string> asked;

  FormPost Post() {
    return [this](const std::string& body, const std::string&) -> std::string {
      for (const auto& [day, page] : pages) {
        if (body.find(day) == std::string::npos) continue;
        asked.push_back(day);
        if (clock) clock->Pass(takes);
        // Has to come before the general ! test, which would turn !cancel into an ordinary
        // PostFailure.
        if (page == "!cancel") throw PostCancelled();
        if (page.starts_with("!")) throw PostFailure(page.substr(1));
        return AnsiFromUtf8(page);
      }
      asked.push_back("?");
      throw PostFailure("no such day");
    };
  }
};

const RouteAndDay kRoute{{2031, 5, 7}, Gbk("北京"), Gbk("上海")};

std::string Page(std::string_view code) { return test::TicketPage({test::TrainRow(code, "--,--,无,5,--,--,有,--,--")}); }

// What the body of a query for the day holds.
std::string DayMark(CivilDate date) {
  // Only the day differs from kRoute, and the mark leaves the stations out. The closing & ends the
  // day's text, so it cannot match the beginning of a longer one.
  RouteAndDay route = kRoute;
  route.Date = date;
  const TicketQuery query = TicketQueryOf(route);
  return "nmonth3=" + query.QueryMonth + "&nmonth3_new_value=TRUE&nday3=" + query.QueryDay + "&";
}

struct DaysRun {
  std::vector<std::string> dates;
  std::vector<std::string> outcomes;  // the train code of the day, or "failed"/"cancelled"
  std::vector<std::pair<std::size_t, std::size_t>> progress;
  std::size_t requests = 0;
};

// Adds one date and one outcome per reported day, so the two lists run side by side. An answer
// becomes its train codes joined together, which is empty for a page without trains.
DaysRun RunDays(DayScript& script, std::string_view service, int days, StillPacingClock& clock,
                const PostCancel* cancel = nullptr) {
  DaysRun run;
  run.requests = QueryTicketDays(
      script.Post(), service, kRoute, days, clock, cancel,
      [&](std::size_t done, std::size_t total) { run.progress.emplace_back(done, total); },
      [&](TicketDay& day) {
        run.dates.push_back(IsoDate(day.Date));
        if (auto* failure = std::get_if<QueryFailure>(&day.Result)) {
          run.outcomes.push_back(failure->Kind == QueryFailureKind::kCancelled ? "cancelled" : "failed");
          return;
        }
        std::string codes;
        ScanTickets(std::get<TicketAnswer>(day.Result), [](std::string_view) {},
                    [&](const TicketRow& row) { codes += std::string(row.TrainCode); });
        run.outcomes.push_back(codes);
      });
  return run;
}

TEST(QueryTicketDays, AsksEachDayInTurnAndAFailedDayLetsTheOthersGoOn) {
  StillPacingClock clock;
  DayScript script;
  script.pages[DayMark({2031, 5, 7})] = Page("G1");
  script.pages[DayMark({2031, 5, 8})] = "!Connection refused";
  script.pages[DayMark({2031, 5, 9})] = Page("G3");
  const DaysRun run = RunDays(script, "http://kyfw.example.cn", 3, clock);
  EXPECT_EQ(run.dates, (std::vector<std::string>{"2031-05-07", "2031-05-08", "2031-05-09"}));
  EXPECT_EQ(run.outcomes, (std::vector<std::string>{"G1", "failed", "G3"}));
  // The failed day counts both as done and as a request, though only two days were answered.
  EXPECT_EQ(run.progress, (std::vector<std::pair<std::size_t, std::size_t>>{{1, 3}, {2, 3}, {3, 3}}));
  EXPECT_EQ(run.requests, 3u);
}

// A service elsewhere: a second between the starts of two requests, what a slow answer took
// counted in; on this machine no pause at all.
TEST(QueryTicketDays, PacesByWhereTheServiceIs) {
  struct Case {
    const char* service;
    milliseconds takes;
    std::vector<milliseconds> sleeps;
  };
  // Three requests have two gaps, with no pause before the first. Of 1000 ms, an answer that took
  // 400 leaves 600 to sleep; one that took 1500 is past the second already, so no sleep is
  // recorded.
  const Case cases[] = {
      {"http://kyfw.example.cn", milliseconds{0}, {milliseconds{1000}, milliseconds{1000}}},
      {"http://kyfw.example.cn", milliseconds{400}, {milliseconds{600}, milliseconds{600}}},
      {"http://kyfw.example.cn", milliseconds{1500}, {}},
      {"http://127.0.0.1:8080", milliseconds{0}, {}},
      {"http://[::1]:8080", milliseconds{0}, {}},
  };
  for (const Case& c : cases) {
    StillPacingClock clock;
    DayScript script;
    script.clock = &clock;
    script.takes = c.takes;
    for (int i = 0; i < 3; ++i) script.pages[DayMark(AddDays(kRoute.Date, i))] = Page("G1");
    const DaysRun run = RunDays(script, c.service, 3, clock);
    EXPECT_EQ(clock.sleeps, c.sleeps) << c.service << " " << c.takes.count();
    EXPECT_EQ(run.requests, 3u);
  }
}

TEST(QueryTicketDays, ACancelDuringThePauseAsksNoMoreDays) {
  StillPacingClock clock;
  PostCancel cancel;
  // The first sleep falls between the first day and the second, so one answer is already in when
  // the cancel comes.
  clock.cancel_at_sleep = 1;
  clock.to_cancel = &cancel;
  DayScript script;
  for (int i = 0; i < 4; ++i) script.pages[DayMark(AddDays(kRoute.Date, i))] = Page("G1");
  const DaysRun run = RunDays(script, "http://kyfw.example.cn", 4, clock, &cancel);
  EXPECT_EQ(script.asked.size(), 1u);
  // The days left are still reported, each as cancelled, so there is one entry per day; requests
  // counts only what was posted.
  EXPECT_EQ(run.outcomes, (std::vector<std::string>{"G1", "cancelled", "cancelled", "cancelled"}));
  EXPECT_EQ(run.requests, 1u);
}

TEST(PacedTicketQueries, KeepsAnAnswerForTheMinuteAndStaysWithinTheBudget) {
  StillPacingClock clock;
  DayScript script;
  script.pages[DayMark(kRoute.Date)] = Page("G1");
  script.pages[DayMark(AddDays(kRoute.Date, 1))] = "!cancel";
  RequestPacer pacer({2, milliseconds{0}}, 5, clock, nullptr, {});
  const FormPost post = script.Post();
  PacedTicketQueries queries(post, "http://127.0.0.1:1", pacer);
  auto first = queries.Ask(kRoute);
  ASSERT_TRUE(first && std::holds_alternative<TicketAnswer>(*first));
  // Scanning the first answer leaves the kept one whole.
  ScanTickets(std::get<TicketAnswer>(*first), [](std::string_view) {}, [](const TicketRow&) {});
  // The same route within the minute is answered from the kept page: it has its one row again, and
  // the script sees no second post.
  auto again = queries.Ask(kRoute);
  ASSERT_TRUE(again && std::holds_alternative<TicketAnswer>(*again));
  std::size_t rows = 0;
  ScanTickets(std::get<TicketAnswer>(*again), [](std::string_view) {}, [&](const TicketRow&) { ++rows; });
  EXPECT_EQ(rows, 1u);
  EXPECT_EQ(script.asked.size(), 1u);

  // A cancelled exchange is not kept; the budget of two is spent after it.
  RouteAndDay next = kRoute;
  next.Date = AddDays(kRoute.Date, 1);
  EXPECT_TRUE(queries.Ask(next).has_value());
  clock.Pass(std::chrono::minutes(1));
  EXPECT_FALSE(queries.Ask(kRoute).has_value());  // the next minute asks again, over the budget
  EXPECT_EQ(script.asked.size(), 2u);
}

TEST(TicketDaysProblem, TakesOneToFifteenDaysOnSale) {
  const CivilDate today{2031, 5, 1};
  struct Case {
    int days;
    CivilDate first;
    bool fine;
  };
  // Counting today, the 15 days on sale end on 2031-05-15, and the whole range has to fit. Five
  // days from the 11th end on the 15th and pass; six end on the 16th and are refused.
  const Case cases[] = {
      {1, today, true},           {15, today, true},          {0, today, false},
      {16, today, false},         {-1, today, false},         {1, {2031, 5, 15}, true},
      {2, {2031, 5, 15}, false},  {5, {2031, 5, 11}, true},   {6, {2031, 5, 11}, false},
  };
  for (const Case& c : cases) {
    const auto problem = TicketDaysProblem(c.days, c.first, today, "--days");
    EXPECT_EQ(!problem.has_value(), c.fine) << c.days << " from " << IsoDate(c.first);
    if (problem) {
      EXPECT_TRUE(problem->starts_with("--days")) << *problem;
    }
  }
}

}  // namespace
}  // namespace morvane
