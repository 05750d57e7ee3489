/*
 * Checks the search for seats on a longer stretch of the same train, one that boards earlier,
 * leaves later or both, around a wanted pair of stops. The tests of FindLongerStretches, but for
 * the budget one, go through Find against a Script that plays both services in memory and notes
 * the ticket queries in order. A Script is filled before the search, as a stretch left out is
 * answered without the train. The budget test counts at a scripted server instead, and
 * StretchesAround and StopOf are called directly.
 */
#include "queries/longer_stretch.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "queries/remaining_ticket_query.h"
#include "support/gbk.h"
#include "support/scripted_server.h"
#include "support/still_pacing_clock.h"
#include "web/form_post_client.h"
#include "web/text_primitives.h"

namespace morvane {
namespace {

using morvane::test::StillPacingClock;

// An overnight train: it leaves 济南 at 23:58 and 泰安 after midnight.
const std::vector<std::vector<std::string>> kOvernight = {
    {"北京", "--", "20:00", "--", "0:00"},     {"天津", "21:00", "21:05", "5分", "1:00"},
    {"济南", "23:50", "23:58", "8分", "3:50"}, {"泰安", "00:40", "00:45", "5分", "4:40"},
    {"徐州", "03:00", "03:10", "10分", "7:00"}, {"南京", "06:00", "06:10", "10分", "10:00"},
    {"上海", "09:00", "--", "--", "13:00"},
};

// Each stop needs five cells: name, arrival, departure, stay and running time. Stops are numbered
// from 1 in the order given, so 济南 at index 2 becomes stop 3. An empty list gives a header without
// rows.
std::string TimetablePage(const std::vector<std::vector<std::string>>& stops) {
  std::string page = "<html><table><thead><tr><th>x</th></tr></thead>\n";
  for (std::size_t i = 0; i < stops.size(); ++i) {
    const auto& s = stops[i];
    page += "<tr>\n<td>K9</td>\n<td>" + std::to_string(i + 1) + "</td>\n<td>" + s[0] + "</td>\n<td>" + s[1] +
            "</td>\n<td>" + s[2] + "</td>\n<td>" + s[3] + "</td>\n<td>" + s[4] + "</td>\n<td>" +
            std::to_string(100 * i) + "</td>\n</tr>\n";
  }
  return page + "</TABLE>";
}

// A ticket answer listing the train between from and to, its nine seat cells as given.
std::string TicketPage(const std::string& code, const std::string& from, const std::string& to, const std::string& seats) {
  return "<html>" + std::string(700, ' ') +
         "<script>\nparent.document.getElementById(\"gridbox_caption\").innerHTML='" + from + "至" + to +
         " 余票信息';\n      parent.mygrid.clearAll();\n" + "parent.mygrid.addRow(\"1," + code + "(北京-上海)," +
         from + "," + to + ",23:58,03:00,3:02," + seats + "\");\n</script></html>";
}

std::string EmptyTicketPage() {
  return "<html>" + std::string(700, ' ') +
         "<script>\nparent.document.getElementById(\"gridbox_caption\").innerHTML='余票信息';\n"
         "      parent.mygrid.clearAll();\n</script></html>";
}

// Nine cells, one per seat class, counted from 0 as SeatClasses does. Neither 无 nor -- counts as
// seats, so this train reads as 无票.
constexpr const char* kNoSeats = "无,--,无,无,--,--,--,--,无";
constexpr const char* kHardSeats = "5,--,无,无,--,--,--,--,无";

// The key is built by the query functions themselves, so a scripted page is found only if the
// search posts the same day and stations to the byte.
std::string BodyOf(CivilDate date, const std::string& from, const std::string& to) {
  const TicketQuery query = TicketQueryOf({date, Gbk(from), Gbk(to)});
  return BuildRemainingTicketBody(query.QueryMonth, query.QueryDay, query.FromStationEncoded, query.ToStationEncoded);
}

// Answers the timetable from its page and each ticket query by its day and stations; a stretch
// not scripted is answered without the train.
struct Script {
  std::string timetable = TimetablePage(kOvernight);
  std::map<std::string, std::string> tickets;  // body -> page (UTF-8)
  std::vector<std::string> asked;              // "from-to day" of each ticket query
  std::vector<std::pair<std::string, std::string>> names;

  void Answer(CivilDate date, const std::string& from, const std::string& to, const std::string& page) {
    tickets[BodyOf(date, from, to)] = page;
    names.emplace_back(BodyOf(date, from, to), from + "-" + to + " " + IsoDate(date));
  }

  // The returned function keeps a pointer to this Script, which has to outlive it and stay in
  // place.
  FormPost Post() {
    return [this](const std::string& body, const std::string& url) -> std::string {
      // Timetable requests are told by their address or an empty body and return before asked is
      // touched, so asked speaks of ticket queries only. A timetable text beginning with ! throws
      // PostFailure with the rest as its message.
      if (url.find("lieche") != std::string::npos || body.empty()) {
        if (timetable.starts_with("!")) throw PostFailure(timetable.substr(1));
        return AnsiFromUtf8(timetable);
      }
      std::string name = "?";
      for (const auto& [b, n] : names) {
        if (b == body) name = n;
      }
      asked.push_back(name);
      const auto page = tickets.find(body);
      return AnsiFromUtf8(page == tickets.end() ? EmptyTicketPage() : page->second);
    };
  }
};

constexpr CivilDate kDay{2031, 5, 7};

// No class filter and All off, so the search ends at the first stretch with seats. Today is six
// days before kDay, which leaves kDay and the day before it on sale.
LongerStretchQuery Wanted(const std::string& from, const std::string& to) {
  return {{kDay, Gbk(from), Gbk(to)}, "K9", {}, false, {2031, 5, 1}};
}

// Both services are on the loopback address, which is asked without pauses, and the null cancel
// means no run here is cancelled.
std::variant<LongerStretches, StretchProblem> Find(Script& script, const LongerStretchQuery& query,
                                                   std::vector<std::pair<std::size_t, std::size_t>>* progress = nullptr) {
  StillPacingClock clock;
  return FindLongerStretches(script.Post(), "http://127.0.0.1:1", "http://127.0.0.1:1", query, clock, nullptr,
                             [&](std::size_t done, std::size_t total) {
                               if (progress) progress->emplace_back(done, total);
                             });
}

std::vector<std::string> Ends(const std::vector<std::pair<std::size_t, std::size_t>>& stretches) {
  std::vector<std::string> ends;
  for (const auto& [from, to] : stretches) ends.push_back(std::to_string(from) + "-" + std::to_string(to));
  return ends;
}

TEST(StretchesAround, NearestFirstAndOnlyWithinTheStops) {
  struct Case {
    std::size_t stops, board, leave;
    std::vector<std::string> ends;
  };
  // Boarding at 3 and leaving at 4 gives 4 x 3 = 12 pairs, less the wanted one: 11. Fewer added
  // stops come first, so 2-4 adds one and 0-6, the last, adds five. Among equals the more even
  // split leads, as 2-5 before 1-4, then the earlier boarding, as 1-4 before 3-6.
  const Case cases[] = {
      {7, 3, 4, {"2-4", "3-5", "2-5", "1-4", "3-6", "1-5", "2-6", "0-4", "1-6", "0-5", "0-6"}},
      {7, 0, 6, {}},                           // the train's whole run
      {7, 0, 4, {"0-5", "0-6"}},               // nothing before the first stop
      {7, 5, 6, {"4-6", "3-6", "2-6", "1-6", "0-6"}},  // nothing after the last
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Ends(StretchesAround(c.stops, c.board, c.leave)), c.ends) << c.board << "-" << c.leave;
  }
}

// Boarding at 济南 instead of 泰安 means the train of the day before: it leaves 济南 at 23:58.
TEST(FindLongerStretches, AsksTheDayBeforeWhenBoardingEarlierCrossesMidnightAndStopsAtTheFirstWithSeats) {
  Script script;
  // The wanted day is the day of boarding. 泰安 is left at 00:45 on the second day of the run, so
  // the train left there on kDay started on 2031-05-06, and 济南 is still left on that date.
  script.Answer({2031, 5, 6}, "济南", "徐州", TicketPage("K9", "济南", "徐州", kNoSeats));
  script.Answer(kDay, "泰安", "南京", TicketPage("K9", "泰安", "南京", kHardSeats));
  std::vector<std::pair<std::size_t, std::size_t>> progress;
  const auto result = Find(script, Wanted("泰安", "徐州"), &progress);
  const auto& found = std::get<LongerStretches>(result);
  EXPECT_EQ(script.asked, (std::vector<std::string>{"济南-徐州 2031-05-06", "泰安-南京 2031-05-07"}));
  ASSERT_EQ(found.Tried.size(), 2u);
  EXPECT_EQ(found.Tried[0].Outcome, StretchOutcome::kNoSeats);
  EXPECT_EQ(found.Tried[0].DaysEarlier, 1);
  EXPECT_EQ(found.Tried[1].Outcome, StretchOutcome::kSeats);
  EXPECT_EQ(found.Found, 1u);
  EXPECT_EQ(found.Requests, 2u);
  // The total is the 8 queries the budget allows, not the 11 stretches there are, and the
  // timetable is not counted. The run ends at 2 because the second stretch has seats.
  EXPECT_EQ(progress, (std::vector<std::pair<std::size_t, std::size_t>>{{1, 8}, {2, 8}}));
  found.Tried[1].WithRow([](const TicketRow& row) { EXPECT_EQ(Utf8FromAnsi(row.FromStation), "泰安"); });
  EXPECT_EQ(StretchLineChinese(found, found.Tried[0]), "在 济南 上车（比 泰安 早一站，前一天），在 徐州 下车");
  EXPECT_EQ(StretchLineChinese(found, found.Tried[1]), "在 泰安 上车，在 南京 下车（比 徐州 晚一站）");
  EXPECT_EQ(StretchSeatsChinese(found.Tried[1], {}), "硬座 5");
  EXPECT_EQ(StretchSeatsChinese(found.Tried[0], {}), "无票");
  EXPECT_EQ(StretchLineEnglish(found, found.Tried[0]), "board at 济南 (1 stop before 泰安, the day before), leave at 徐州");
}

// The day a stop is left on: by the running time, or where that does not read by the clock going round.
TEST(FindLongerStretches, ReadsTheDaysOfTheStopsWithOrWithoutRunningTimes) {
  std::vector<std::vector<std::string>> without_running = kOvernight;
  // Without running times the clock has to tell: 00:45 at 泰安 is earlier than 23:58 at 济南, so
  // midnight lies between. With them, 20:00 plus 4:40 passes 24:00 and gives the same day.
  for (auto& stop : without_running) stop[4] = "--";
  for (const auto& stops : {kOvernight, without_running}) {
    Script script;
    script.timetable = TimetablePage(stops);
    const auto found = std::get<LongerStretches>(Find(script, Wanted("泰安", "徐州")));
    EXPECT_EQ(found.DepartDays, (std::vector<int>{0, 0, 0, 1, 1, 1, 1})) << stops[1][4];
  }
}

// Seats in a class not asked for do not count; a stretch whose answer lacks the train, or lists
// it between other stations, is not usable; with All every stretch with seats is listed.
TEST(FindLongerStretches, CountsOnlyTheWantedClassesOfTheTrainBetweenTheStops) {
  Script script;
  script.Answer({2031, 5, 6}, "济南", "徐州", TicketPage("K9", "济南", "徐州", kHardSeats));
  script.Answer(kDay, "泰安", "南京", TicketPage("K9", "泰安", "南京北", "--,--,3,--,--,--,--,--,--"));
  script.Answer({2031, 5, 6}, "济南", "南京", TicketPage("K9", "济南", "南京", "--,--,有,--,--,--,--,--,--"));
  script.Answer({2031, 5, 6}, "天津", "徐州", TicketPage("K7", "天津", "徐州", "--,--,有,--,--,--,--,--,--"));
  LongerStretchQuery query = Wanted("泰安", "徐州");
  // Class 2 is the third cell. 济南-徐州 has seats in cell 0 only; 泰安-南京 has a 3 in the right cell,
  // but its row ends at 南京北; 天津-徐州 is answered with K7. Only 济南-南京 fits in train, stations and
  // class.
  query.SeatClasses = {2};  // hard_sleeper
  query.All = true;
  const auto found = std::get<LongerStretches>(Find(script, query));
  std::vector<StretchOutcome> outcomes;
  for (const TriedStretch& tried : found.Tried) outcomes.push_back(tried.Outcome);
  // The last four were not scripted. There are eight entries for eleven stretches because the
  // budget ends the run even with All.
  EXPECT_EQ(outcomes, (std::vector<StretchOutcome>{StretchOutcome::kNoSeats, StretchOutcome::kTrainNotListed,
                                                    StretchOutcome::kSeats, StretchOutcome::kTrainNotListed,
                                                    StretchOutcome::kTrainNotListed, StretchOutcome::kTrainNotListed,
                                                    StretchOutcome::kTrainNotListed, StretchOutcome::kTrainNotListed}));
  EXPECT_EQ(found.Found, 1u);
  EXPECT_EQ(found.Requests, 8u);
}

// The budget is counted at the server: the timetable, then eight ticket queries of the eleven
// stretches, none more.
TEST(FindLongerStretches, AsksAtMostTheBudgetCountedAtTheServer) {
  test::ScriptedServer server;
  server.Enqueue({test::MakeReply(TimetablePage(kOvernight))});
  // Eleven answers are enough for every stretch, so the budget ends the run and not an empty
  // queue. No stop is called x or y, so no answer is usable and none ends the search early.
  for (int i = 0; i < 11; ++i) server.Enqueue({test::MakeReply(TicketPage("K9", "x", "y", kNoSeats))});
  FormPostClient client;
  const FormPost post = [&](const std::string& body, const std::string& url) { return client.PostForm(body, url); };
  StillPacingClock clock;
  const auto result = FindLongerStretches(post, server.BaseUrl(), server.BaseUrl(), Wanted("泰安", "徐州"), clock,
                                          nullptr, {});
  const auto& found = std::get<LongerStretches>(result);
  EXPECT_EQ(server.Requests().size(), 1u + kLongerStretchBudget);
  EXPECT_EQ(found.Requests, kLongerStretchBudget);
  EXPECT_EQ(found.Stretches, 11u);
  EXPECT_EQ(found.Found, 0u);
}

// A stretch on a day not sold is passed by without a query; the whole run has nothing around it.
TEST(FindLongerStretches, PassesDaysNotOnSaleAndHasNothingAroundTheWholeRun) {
  Script script;
  LongerStretchQuery query = Wanted("泰安", "徐州");
  query.Today = kDay;  // 2031-05-06 is gone
  const auto found = std::get<LongerStretches>(Find(script, query));
  EXPECT_EQ(found.Tried[0].Outcome, StretchOutcome::kNotOnSale);
  EXPECT_EQ(found.Tried[1].Route.Date, kDay);
  for (const std::string& asked : script.asked) EXPECT_EQ(asked.find("2031-05-06"), std::string::npos) << asked;

  // Stops 0 to 6 leave no stop to add on either side. That is an empty result, not a
  // StretchProblem.
  Script whole;
  const auto run = std::get<LongerStretches>(Find(whole, Wanted("北京", "上海")));
  EXPECT_EQ(run.Stretches, 0u);
  EXPECT_TRUE(run.Tried.empty());
  EXPECT_TRUE(whole.asked.empty());
}

TEST(FindLongerStretches, ProblemsBeforeAnyTicketQuery) {
  struct Case {
    const char* name;
    std::string timetable;
    const char* from;
    const char* to;
    StretchProblemKind kind;
  };
  // In turn: no readable timetable, a header without rows, a name that matches no stop, and two
  // stops against the running order, as 徐州 is stop 4 and 泰安 stop 3 counted from 0.
  const Case cases[] = {
      {"timetable failed", "!Connection refused", "泰安", "徐州", StretchProblemKind::kTimetableFailed},
      {"not a timetable", "<html>welcome</html>", "泰安", "徐州", StretchProblemKind::kTimetableFailed},
      {"no stops", "<html><table><thead><tr><th>x</th></tr></thead>\n</TABLE>", "泰安", "徐州",
       StretchProblemKind::kNoStops},
      {"not a stop", TimetablePage(kOvernight), "泰安", "合肥", StretchProblemKind::kNotAStop},
      {"wrong way", TimetablePage(kOvernight), "徐州", "泰安", StretchProblemKind::kWrongWay},
  };
  for (const Case& c : cases) {
    Script script;
    script.timetable = c.timetable;
    const auto result = Find(script, Wanted(c.from, c.to));
    ASSERT_TRUE(std::holds_alternative<StretchProblem>(result)) << c.name;
    EXPECT_EQ(std::get<StretchProblem>(result).Kind, c.kind) << c.name;
    EXPECT_TRUE(script.asked.empty()) << c.name;
  }
}

// 济南西 comes earlier in the list and begins with 济南, yet the exact name at index 2 wins. 北京 has no
// exact match and falls back to 北京南 at index 0; a name with neither gives nullopt.
TEST(StopOf, TheExactNameFirstThenAStationOfThatName) {
  const std::vector<std::string> stops = {Gbk("北京南"), Gbk("济南西"), Gbk("济南")};
  EXPECT_EQ(StopOf(stops, Gbk("济南")), 2u);
  EXPECT_EQ(StopOf(stops, Gbk("北京")), 0u);
  EXPECT_EQ(StopOf(stops, Gbk("上海")), std::nullopt);
}

}  // namespace
}  // namespace morvane
