/*
 * Checks the rules of a ticket watch without a network or a real wait. Rows of train data are
 * built into an answer page and parsed to a snapshot; two snapshots compared give events, and the
 * events give the notification text. The poll test passes its own post function, so each kind of
 * outcome can be staged. The schedule tests pass a fixed draw in place of a random one, which
 * makes every expected delay an exact number. Literals here are UTF-8, while train codes, stations
 * and pages are handled in the working encoding, hence the conversions on the way in and out.
 */
#include "watch/ticket_watch.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "queries/ticket_facts.h"
#include "support/ticket_pages.h"
#include "web/form_post_client.h"
#include "web/text_primitives.h"

namespace morvane {
namespace {

using test::TrainRow;

// Nine cells in the order of the seat columns. Hard sleeper, second class and no seat are on sale
// but sold out (无), the other six are not sold on the train (--), so a case can make seats appear
// by changing one cell.
constexpr const char* kNone = "--,--,无,--,--,--,无,--,无";

// The watched trains of a page built from rows, as the parser sees the service's answer.
WatchSnapshot Snapshot(const WatchDefinition& watch, const std::vector<std::string>& rows) {
  // The page is converted to the working encoding first and trimmed after that, so the parser gets
  // text without blanks around it.
  return SnapshotOfAnswer(watch, TrimBlanks(AnsiFromUtf8(test::TicketPage(rows))));
}

// "available G1 hard_seat,second_class" or "gone K9".
std::vector<std::string> Described(const std::vector<WatchEvent>& events) {
  std::vector<std::string> described;
  for (const WatchEvent& event : events) {
    // Any kind other than kAvailable is written as gone.
    std::string line = event.Kind == WatchEventKind::kAvailable ? "available " : "gone ";
    line += Utf8FromAnsi(event.TrainCode);
    for (std::size_t i = 0; i < event.Classes.size(); ++i) {
      // A space sets the first class off from the train code and commas part the rest. An event
      // without classes ends at the code, as in "gone D5".
      line += i == 0 ? ' ' : ',';
      // The event holds indexes into kSeatClasses, not names; index 6 gives second_class.
      line += kSeatClasses[event.Classes[i]].Key;
    }
    described.push_back(line);
  }
  return described;
}

// One row of the rule table. The cases fill it by position, so a field added or moved here shifts
// the values of every case below.
struct RuleCase {
  const char* name;
  // An empty list watches every train. Case does not matter in a code: "g1" finds G1.
  std::vector<std::string> trains;
  // Indexes of seat columns counted from 0, so {6} watches second class alone; an empty list
  // watches all classes.
  std::vector<std::size_t> classes;
  // The least number of seats that counts as available. 有 gives no number and passes any
  // threshold.
  long minimum;
  std::optional<std::vector<std::string>> previous;  // nothing: the first answer
  std::vector<std::string> current;
  std::vector<std::string> events;
};

class WatchRuleTest : public ::testing::TestWithParam<RuleCase> {};

// An event marks a class crossing from not available to available, not a change of its number.
// With a minimum of 5, hard sleeper going from 4 to 5 is reported; with a minimum of 1, going from
// 2 to 9 is not. A watched train missing from the current answer is reported as gone, whether or
// not it had seats.
TEST_P(WatchRuleTest, EventsBetweenTwoAnswers) {
  const RuleCase& c = GetParam();
  WatchDefinition watch;
  watch.Date = {2031, 5, 5};
  for (const std::string& train : c.trains) watch.Trains.push_back(AnsiFromUtf8(train));
  watch.SeatClasses = c.classes;
  watch.MinimumSeats = c.minimum;
  const WatchSnapshot current = Snapshot(watch, c.current);
  std::optional<WatchSnapshot> previous;
  // A list that is present but empty still makes a snapshot, that of an answer with no trains.
  // Without a list the comparison gets a null pointer, and seats found then count as new.
  if (c.previous) previous = Snapshot(watch, *c.previous);
  EXPECT_EQ(Described(CompareWatchAnswers(watch, previous ? &*previous : nullptr, current)), c.events);
}

// Seat columns: 硬座 软座 硬卧 软卧 特等座 一等座 二等座 高级软卧 无座.
INSTANTIATE_TEST_SUITE_P(
    Rules, WatchRuleTest,
    ::testing::Values(
        RuleCase{"NoneToSome", {}, {}, 1, {{TrainRow("G1", kNone)}},
                 {TrainRow("G1", "--,--,无,--,--,--,有,--,无")}, {"available G1 second_class"}},
        RuleCase{"NoneToANumber", {}, {}, 1, {{TrainRow("K9", kNone)}},
                 {TrainRow("K9", "--,--,3,--,--,--,无,--,12")}, {"available K9 hard_sleeper,no_seat"}},
        RuleCase{"SomeToNoneIsNoEvent", {}, {}, 1, {{TrainRow("G1", "--,--,有,--,--,--,5,--,无")}},
                 {TrainRow("G1", kNone)}, {}},
        RuleCase{"SomeToMoreIsNoEvent", {}, {}, 1, {{TrainRow("G1", "--,--,2,--,--,--,有,--,无")}},
                 {TrainRow("G1", "--,--,9,--,--,--,有,--,无")}, {}},
        RuleCase{"ZeroCountsAsNone", {}, {}, 1, {{TrainRow("G1", kNone)}},
                 {TrainRow("G1", "0,--,无,--,--,--,无,--,无")}, {}},
        RuleCase{"BelowTheThresholdIsNotAvailable", {}, {}, 5, {{TrainRow("G1", kNone)}},
                 {TrainRow("G1", "--,--,4,--,--,--,无,--,无")}, {}},
        RuleCase{"ReachingTheThreshold", {}, {}, 5, {{TrainRow("G1", "--,--,4,--,--,--,无,--,无")}},
                 {TrainRow("G1", "--,--,5,--,--,--,无,--,无")}, {"available G1 hard_sleeper"}},
        RuleCase{"YouCountsWhateverTheThreshold", {}, {}, 50, {{TrainRow("G1", "--,--,49,--,--,--,无,--,无")}},
                 {TrainRow("G1", "--,--,49,--,--,--,有,--,无")}, {"available G1 second_class"}},
        RuleCase{"OnlyTheWatchedClasses", {}, {6}, 1, {{TrainRow("G1", kNone)}},
                 {TrainRow("G1", "--,--,有,--,--,--,无,--,无")}, {}},
        RuleCase{"OnlyTheWatchedTrains", {"g1"}, {}, 1, {{TrainRow("G1", kNone), TrainRow("D5", kNone)}},
                 {TrainRow("G1", "有,--,无,--,--,--,无,--,无"), TrainRow("D5", "有,--,无,--,--,--,无,--,无")},
                 {"available G1 hard_seat"}},
        RuleCase{"SeatsAtTheStartCount", {}, {}, 1, std::nullopt,
                 {TrainRow("G1", "--,--,无,--,--,--,有,--,无"), TrainRow("D5", kNone)},
                 {"available G1 second_class"}},
        RuleCase{"ATrainThatDisappears", {}, {}, 1, {{TrainRow("G1", kNone), TrainRow("D5", "有,--,无,--,--,--,无,--,无")}},
                 {TrainRow("G1", kNone)}, {"gone D5"}},
        RuleCase{"AnUnwatchedTrainThatDisappears", {"G1"}, {}, 1, {{TrainRow("G1", kNone), TrainRow("D5", kNone)}},
                 {TrainRow("G1", kNone)}, {}},
        RuleCase{"ATrainThatComesBackWithSeats", {}, {}, 1, {{}},
                 {TrainRow("G1", "--,--,无,--,--,--,1,--,无")}, {"available G1 second_class"}},
        RuleCase{"AnEmptyAnswerLosesEveryTrain", {}, {}, 1, {{TrainRow("G1", kNone), TrainRow("D5", kNone)}}, {},
                 {"gone G1", "gone D5"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A loopback service may be polled as fast as asked; any other gets 30 s at least.
// One poll as the window's watch list and the command-line watch both make it: the answer's
// watched trains, or a problem that says what went wrong, and a cancelled post as neither.
TEST(WatchPollTest, TheAnswerOrWhatWentWrong) {
  WatchDefinition watch;
  watch.Date = {2031, 5, 2};
  watch.From = AnsiFromUtf8("北京");
  watch.To = AnsiFromUtf8("上海");
  // The page below holds G1 and K9, so the one train expected in the snapshot shows that the poll
  // leaves out unwatched trains.
  watch.Trains = {"G1"};
  const std::string page = AnsiFromUtf8(test::TicketPage({TrainRow("G1", kNone), TrainRow("K9", kNone)}));
  struct Case {
    const char* name;
    // Stands in for the post: it returns the reply's text, or throws as a failed or cancelled post
    // does.
    std::function<std::string()> answer;  // or throws
    std::size_t trains;                   // in the snapshot; none when problem or cancelled
    const char* problem;
    bool cancelled;
  } const cases[] = {
      {"an answer", [&] { return page; }, 1, "", false},
      {"refused", [] { return std::string("  no \r\n"); }, 0, "获取数据失败！ (the service refused the query)", false},
      {"another page", [] { return std::string("<html>hello</html>"); }, 0,
       "获取数据失败！ (not a remaining-ticket answer)", false},
      {"a failed exchange", []() -> std::string { throw PostFailure("No answer within 5 ms"); }, 0,
       "获取数据失败！ (No answer within 5 ms)", false},
      {"given up", []() -> std::string { throw PostCancelled(); }, 0, "", true},
  };
  for (const Case& c : cases) {
    std::vector<std::string> urls;
    // The URL is noted before the answer is made, so it is recorded even when the answer throws.
    // The list then proves that each poll posts exactly once, with no second try after a failure.
    const WatchPoll poll = PollWatch(
        watch, [&](const std::string&, const std::string& url) { urls.push_back(url); return c.answer(); },
        "http://127.0.0.1:9");
    EXPECT_EQ(urls, std::vector<std::string>{"http://127.0.0.1:9/TrainQuery/iframeLeftTicketByStation.jsp"}) << c.name;
    // Presence of the snapshot is derived from the train count, so this table cannot express a
    // good answer that holds no watched train; such a case would need a field of its own.
    EXPECT_EQ(poll.Snapshot.has_value(), c.trains > 0) << c.name;
    EXPECT_EQ(poll.Snapshot ? poll.Snapshot->size() : 0, c.trains) << c.name;
    // The reason in brackets differs by cause. The refusal is recognised although blanks and a
    // line end surround its "no".
    EXPECT_EQ(poll.Problem, c.problem) << c.name;
    // A cancelled poll has neither snapshot nor problem, so this flag is what tells it from the
    // other outcomes.
    EXPECT_EQ(poll.Cancelled, c.cancelled) << c.name;
  }
}

TEST(WatchScheduleTest, IntervalFloorByService) {
  struct Case {
    const char* base;
    bool loopback;
  };
  // The host alone decides, not how the text begins: 127.0.0.1.example.com is remote, and whatever
  // stands before an @ is passed over. All of 127.x.x.x counts as loopback, names match in any
  // case, and an IPv4 address mapped into IPv6 is judged by the IPv4 address.
  const Case cases[] = {
      {"http://127.0.0.1:18080", true}, {"http://127.1.2.3", true},   {"http://localhost:80", true},
      {"http://LOCALHOST", true},       {"http://[::1]:8080", true},  {"http://127.0.0.1.example.com", false},
      {"http://example.com", false},    {"http://10.0.0.1:18080", false}, {"http://127.0.0.1@example.com", false},
      {"http://example.com@127.0.0.1", true}, {"http://[::2]", false},
      {"http://[0:0:0:0:0:0:0:1]:80", true},  {"http://[::ffff:127.0.0.1]", true},
      {"http://[::ffff:10.0.0.1]", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsLoopbackService(c.base), c.loopback) << c.base;
    // A draw of 0.0 asks for the shortest delay, 50 ms less a tenth, which is 45 ms. For a remote
    // service the result is the full 30 s and not 27 s, so the floor also holds after the jitter.
    WatchSchedule schedule(std::chrono::milliseconds(50), IsLoopbackService(c.base), [] { return 0.0; });
    EXPECT_EQ(schedule.NextDelay(), c.loopback ? std::chrono::milliseconds(45) : std::chrono::milliseconds(30'000))
        << c.base;
  }
}

// A local address may send a poll on to another machine: the hosts that a poll reached decide
// the floor from then on.
TEST(WatchScheduleTest, AHostBeyondThisMachineRaisesTheFloorForGood) {
  using std::chrono::milliseconds;
  struct Case {
    const char* name;
    std::vector<std::string> peers;
    // The first address beyond this machine, given back exactly as it was recorded, with its zone
    // or IPv4 mapping; empty when all peers are loopback.
    std::optional<std::string> remote;
  };
  const Case cases[] = {
      {"NothingReached", {}, std::nullopt},
      {"Loopback", {"127.0.0.1"}, std::nullopt},
      {"RedirectedWithinThisMachine", {"127.0.0.1", "127.0.0.2", "::1", "::ffff:127.0.0.1"}, std::nullopt},
      {"RedirectedAway", {"127.0.0.1", "192.0.2.7"}, "192.0.2.7"},
      {"AwayAndBack", {"127.0.0.1", "2001:db8::1", "127.0.0.1"}, "2001:db8::1"},
      {"MappedIntoIpv6", {"::ffff:192.0.2.7"}, "::ffff:192.0.2.7"},
      {"LinkLocalWithZone", {"fe80::1%eth0"}, "fe80::1%eth0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts as a loopback schedule, so a raised floor can come from the recorded peers alone.
    WatchSchedule schedule(milliseconds(50), true, [] { return 0.0; });
    EXPECT_EQ(schedule.RecordPeers(c.peers), c.remote);
    const milliseconds expected = c.remote ? milliseconds(30'000) : milliseconds(45);
    EXPECT_EQ(schedule.NextDelay(), expected);
    // A later poll that stays on this machine changes nothing, and nothing is reported again.
    EXPECT_EQ(schedule.RecordPeers({"127.0.0.1"}), std::nullopt);
    EXPECT_EQ(schedule.NextDelay(), expected);
  }

  // A remote service is under the floor already; an interval above it is kept.
  WatchSchedule remote(milliseconds(50), false, [] { return 0.0; });
  EXPECT_EQ(remote.RecordPeers({"192.0.2.7"}), std::nullopt);
  WatchSchedule slow(milliseconds(90'000), true, [] { return 0.5; });
  // The peer is still reported although the interval, at 90 s, already lies above the 30 s floor
  // and stays as it was.
  EXPECT_EQ(slow.RecordPeers({"192.0.2.7"}), "192.0.2.7");
  EXPECT_EQ(slow.Interval(), milliseconds(90'000));
}

// Delays after each outcome, with the jitter drawn at its middle: doubling after each failure up
// to ten minutes, back to the interval after a success.
TEST(WatchScheduleTest, BackOffAfterFailedPolls) {
  using std::chrono::milliseconds;
  struct Step {
    bool success;
    milliseconds delay;
  };
  // A draw of 0.5 lies in the middle of the jitter range and changes nothing, so the delays below
  // are the bare back-off.
  WatchSchedule schedule(milliseconds(60'000), false, [] { return 0.5; });
  EXPECT_EQ(schedule.NextDelay(), milliseconds(60'000));
  // The fourth failure would double 480 s to 960 s and is held at 600 s. One success clears the
  // whole count: the failure after it starts again at 120 s.
  const Step steps[] = {
      {false, milliseconds(120'000)}, {false, milliseconds(240'000)}, {false, milliseconds(480'000)},
      {false, milliseconds(600'000)}, {false, milliseconds(600'000)}, {true, milliseconds(60'000)},
      {false, milliseconds(120'000)}, {true, milliseconds(60'000)},
  };
  for (const Step& step : steps) {
    // The outcome has to be recorded before the delay is asked for, since the delay follows from
    // the failures counted so far.
    step.success ? schedule.RecordSuccess() : schedule.RecordFailure();
    EXPECT_EQ(schedule.NextDelay(), step.delay) << "after " << schedule.Failures() << " failures";
  }
}

// The draw, from 0 to 1, maps to a factor from 0.9 to 1.1: 0.25 gives 0.95, so 60,000 ms becomes
// 57,000. The draw of 0.999999 gives 65,999.988 ms and is expected as 66,000, so the delay must be
// rounded, not cut off. Four failures reach the 600 s ceiling, from which jitter may still take a
// tenth: 540 s.
TEST(WatchScheduleTest, JitterStaysWithinTenPercent) {
  using std::chrono::milliseconds;
  const struct {
    double draw;
    int failures;
    milliseconds delay;
  } cases[] = {
      {0.0, 0, milliseconds(54'000)},   {0.999999, 0, milliseconds(66'000)}, {0.25, 0, milliseconds(57'000)},
      {0.999999, 4, milliseconds(600'000)},  // the longest back-off is a ceiling, jitter included
      {0.0, 4, milliseconds(540'000)},
  };
  for (const auto& c : cases) {
    WatchSchedule schedule(milliseconds(60'000), false, [&] { return c.draw; });
    for (int i = 0; i < c.failures; ++i) schedule.RecordFailure();
    EXPECT_EQ(schedule.NextDelay(), c.delay) << c.draw << " after " << c.failures;
  }
  // An interval above the back-off ceiling is kept, not shortened by a failure.
  WatchSchedule slow(milliseconds(900'000), false, [] { return 0.5; });
  // Doubling would give 1,800 s and the usual ceiling 600 s; the delay stays at the interval's own
  // 900 s.
  slow.RecordFailure();
  EXPECT_EQ(slow.NextDelay(), milliseconds(900'000));
}

// The travel day itself still counts as open; the watch ends from the day after. The first of
// January 2032 has a smaller month and day than the watch's date, so the year must be compared
// first.
TEST(WatchScheduleTest, ADayThatHasPassedEndsTheWatch) {
  WatchDefinition watch;
  watch.Date = {2031, 5, 5};
  const struct {
    CivilDate today;
    bool passed;
  } cases[] = {{{2031, 5, 4}, false}, {{2031, 5, 5}, false}, {{2031, 5, 6}, true}, {{2032, 1, 1}, true}};
  for (const auto& c : cases) {
    EXPECT_EQ(WatchDayPassed(watch, c.today), c.passed) << c.today.Month << "-" << c.today.Day;
  }
}

// The query a watch posts is the window's query for that day and route.
TEST(WatchDefinitionTest, QueryOfTheWatch) {
  WatchDefinition watch;
  watch.Date = {2031, 5, 5};
  watch.From = AnsiFromUtf8("北京");
  watch.To = AnsiFromUtf8("上海");
  const TicketQuery query = TicketQueryOf(watch);
  // The body is compared as one string, so the order of the fields counts too. Month and day are
  // padded to two digits, the year is not sent, and the stations go out as percent-encoded UTF-8:
  // 北京 becomes %E5%8C%97%E4%BA%AC.
  EXPECT_EQ(BuildRemainingTicketBody(query.QueryMonth, query.QueryDay, query.FromStationEncoded, query.ToStationEncoded),
            "lx=0&nmonth3=05&nmonth3_new_value=TRUE&nday3=05&nday3_new_value=FALSE&startStation_ticketLeft="
            "%E5%8C%97%E4%BA%AC&startStation_ticketLeft_new_value=TRUE&arriveStation_ticketLeft=%E4%B8%8A%E6%B5%B7"
            "&arriveStation_ticketLeft_new_value=TRUE&trainCode=&trainCode_new_value=TRUE&rFlag=1&name_ckball="
            "value_ckball&tFlagDC=DC&tFlagZ=Z&tFlagT=T&tFlagK=K&tFlagPK=PK&tFlagPKE=PKE&tFlagLK=LK");
}


// The texts of one poll's events: a single event alone, several under one summary with a line a
// train, and no more than kMostEventLines lines of trains.
TEST(WatchTextTest, OnePollsEventsInOneNotification) {
  WatchDefinition watch;
  watch.Date = {2011, 5, 5};
  watch.From = AnsiFromUtf8("北京");
  watch.To = AnsiFromUtf8("上海");
  std::vector<std::string> ten_before;
  std::vector<std::string> ten_after;
  std::string ten_lines;  // built by appending: gcc 12 warns wrongly on a literal + std::string
  for (int i = 1; i <= 10; ++i) {
    std::string code = "K";
    code += std::to_string(i);
    ten_before.push_back(TrainRow(code, kNone));
    ten_after.push_back(TrainRow(code, "--,--,有,--,--,--,无,--,无"));
    // All ten trains are already in both answers at this point; the expected text lists the first
    // eight, and the closing line counts the other two.
    if (i > 8) continue;
    // The line break comes before each train, so the lines join straight onto the route line and
    // the closing count.
    ten_lines += '\n';
    ten_lines += code;
    ten_lines += " 硬卧 有";
  }
  const struct {
    const char* name;
    std::vector<std::string> before;
    std::vector<std::string> after;
    std::string summary;
    std::string body;
  } cases[] = {
      {"one", {TrainRow("G1", kNone)}, {TrainRow("G1", "--,--,无,--,--,5,有,--,无")}, "有票提醒：G1",
       "北京 → 上海 2011年05月05日\n一等座 5，二等座 有"},
      {"seats and a train gone",
       {TrainRow("G1", kNone), TrainRow("D5", kNone)},
       {TrainRow("G1", "--,--,无,--,--,--,有,--,无")},
       "有票提醒：G1 等 2 趟列车",
       "北京 → 上海 2011年05月05日\nG1 二等座 有\nD5 已不在余票信息中"},
      {"trains gone", {TrainRow("G1", kNone), TrainRow("D5", kNone)}, {}, "2 趟列车已不在余票信息中",
       "北京 → 上海 2011年05月05日\nG1 已不在余票信息中\nD5 已不在余票信息中"},
      {"ten trains", ten_before, ten_after, "有票提醒：K1 等 10 趟列车",
       "北京 → 上海 2011年05月05日" + ten_lines + "\n另有 2 趟列车"},
  };
  // A single event names its train in the summary and leaves the code out of the body's seat line.
  // With several, the summary names a train that has seats and counts the trains that are gone as
  // well: G1 with seats and D5 gone make 2. If no train has seats, it gives just the number gone.
  for (const auto& c : cases) {
    const WatchSnapshot before = Snapshot(watch, c.before);
    const std::vector<WatchEvent> events = CompareWatchAnswers(watch, &before, Snapshot(watch, c.after));
    const WatchEventText text = DescribeWatchEvents(watch, events);
    EXPECT_EQ(text.Summary, c.summary) << c.name;
    EXPECT_EQ(text.Body, c.body) << c.name;
  }
}

// The seats a poll found, for the watched classes from the threshold on; the classes a train sells.
TEST(WatchTextTest, SeatsFoundAndClassesSold) {
  WatchDefinition watch;
  // Hard sleeper, second class and no seat, as indexes of the seat columns.
  watch.SeatClasses = {2, 6, 8};
  watch.MinimumSeats = 3;
  // G1 is listed for second class alone: its hard seat is not watched and its 2 hard sleepers are
  // below 3. K7 has exactly 3, which is enough. K9 has nothing to offer and is left out, with no
  // empty entry in its place.
  EXPECT_EQ(SeatsFoundText(watch, Snapshot(watch, {TrainRow("G1", "有,--,2,--,--,--,有,--,无"),
                                                   TrainRow("K9", "--,--,无,--,--,--,--,--,无"),
                                                   TrainRow("K7", "--,--,3,--,--,--,--,--,40")})),
            "G1 二等座 有；K7 硬卧 3，无座 40");
  EXPECT_EQ(SeatsFoundText(watch, Snapshot(watch, {TrainRow("K9", kNone)})), "");
  // Being sold is not the same as having seats: 无 is a class the train sells that has run out. Of
  // these cells just -- means not sold, and even an unknown text such as "?" counts as sold.
  const std::pair<const char*, bool> cells[] = {{"--", false}, {"无", true}, {"有", true}, {"12", true}, {"?", true}};
  for (const auto& [cell, sold] : cells) EXPECT_EQ(SeatClassSold(AnsiFromUtf8(cell)), sold) << cell;
}

}  // namespace
}  // namespace morvane
