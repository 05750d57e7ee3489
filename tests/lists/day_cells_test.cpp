/*
 * Checks the strip of days on sale from its plain functions up to the cells kept for one route.
 * The first tests call the caption, date, level and counting functions directly, with tables of
 * cases. The fixture's tests begin a RouteDayCells for one route, hand it answers and failures
 * through Take, then read the state, number, name and tooltip of a cell back. Take needs a strip
 * that has begun, since it finds the cell by the day's date. The minute passed with each day
 * decides both the time shown and how long the answer may be reused.
 */
#include "lists/day_cells.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "support/ticket_pages.h"
#include "web/text_primitives.h"

namespace morvane {
namespace {

using test::TicketPage;
using test::TrainRow;

// The rows become one page, converted by AnsiFromUtf8 before it is the answer's text, so the tests
// can write seat cells in UTF-8.
TicketAnswer AnswerOf(const std::vector<std::string>& rows) { return {AnsiFromUtf8(TicketPage(rows))}; }

// 2027-01-09 12:03 in China (UTC+8), as minutes since the epoch.
std::int64_t ChinaMinute(int hour, int minute) {
  using namespace std::chrono;
  const sys_days day{year{2027} / January / 9};
  // China's clock is eight hours ahead, so 12:03 there is (12 - 8) * 60 + 3 = 243 minutes after
  // midnight UTC. An hour before 8 gives a negative term, which correctly falls on the previous
  // UTC day.
  return duration_cast<minutes>(day.time_since_epoch()).count() + (hour - 8) * 60 + minute;
}

struct CaptionCase {
  CivilDate date;
  const char* caption;
  const char* long_date;
};

TEST(DayCellsTest, CaptionsNameTheDayAndItsWeekday) {
  // Month and day carry no leading zero, and the dates include a leap day and both sides of a
  // year's end.
  const CaptionCase cases[] = {
      {{2027, 1, 9}, "1/9 周六", "1月9日 周六"},
      {{2027, 1, 3}, "1/3 周日", "1月3日 周日"},
      {{2026, 12, 31}, "12/31 周四", "12月31日 周四"},
      {{2024, 2, 29}, "2/29 周四", "2月29日 周四"},
      {{2027, 1, 4}, "1/4 周一", "1月4日 周一"},
  };
  for (const CaptionCase& row : cases) {
    EXPECT_EQ(DayCellCaption(row.date), row.caption);
    EXPECT_EQ(DayCellLongDate(row.date), row.long_date);
  }
}

// first_in_row matters where the form drops the month: the first cell of a row has to say it for
// the cells after it.
struct FormCase {
  CivilDate date;
  DayCaptionForm form;
  bool first_in_row;
  const char* caption;
};

TEST(DayCellsTest, ShorterCaptionsDropTheWeekdaysSignThenTheMonthWhereTheRowSaysIt) {
  // The same date in the day-only form gives "27 二" inside a row and "12/27 二" at its start. 1
  // January keeps its month without being first in the row, because the month changes there.
  const FormCase cases[] = {
      {{2011, 12, 27}, DayCaptionForm::kFull, false, "12/27 周二"},
      {{2011, 12, 27}, DayCaptionForm::kShortWeekday, false, "12/27 二"},
      {{2011, 12, 27}, DayCaptionForm::kSmallShortWeekday, false, "12/27 二"},
      {{2011, 12, 27}, DayCaptionForm::kSmallDayOnly, false, "27 二"},
      {{2011, 12, 27}, DayCaptionForm::kSmallDayOnly, true, "12/27 二"},
      {{2012, 1, 1}, DayCaptionForm::kSmallDayOnly, false, "1/1 日"},
  };
  for (const FormCase& row : cases) {
    EXPECT_EQ(DayCellCaption(row.date, row.form, row.first_in_row), row.caption);
  }
}

TEST(DayCellsTest, TheDaysOnSaleAreTodayAndTheFourteenAfterItAcrossTheYearsEnd) {
  const std::vector<CivilDate> days = DaysOnSale({2026, 12, 25});
  // Asserted, not expected: the lines below index into the vector. Counting from 25 December as 0,
  // index 7 is 1 January and index 14 is 8 January.
  ASSERT_EQ(days.size(), 15u);
  EXPECT_EQ(days.front(), (CivilDate{2026, 12, 25}));
  EXPECT_EQ(days[7], (CivilDate{2027, 1, 1}));
  EXPECT_EQ(days.back(), (CivilDate{2027, 1, 8}));
}

struct LevelCase {
  std::size_t selling;
  std::size_t with_seats;
  DaySeatLevel level;
};

TEST(DayCellsTest, TheLevelIsTheShareOfTheTrainsSellingTheClassesThatHaveSeats) {
  // The border is exactly half: 28 of 57 is under it (56 < 57) and 29 is over it (58 > 57), while
  // 3 of 6 meets it and counts as many. With no train selling the classes, 0 of 0 is none.
  const LevelCase cases[] = {
      {57, 0, DaySeatLevel::kNone}, {57, 1, DaySeatLevel::kFew},  {57, 28, DaySeatLevel::kFew},
      {57, 29, DaySeatLevel::kMany}, {6, 3, DaySeatLevel::kMany},  {6, 6, DaySeatLevel::kMany},
      {1, 1, DaySeatLevel::kMany},  {0, 0, DaySeatLevel::kNone},
  };
  for (const LevelCase& row : cases) {
    // The total of 60 trains must not enter the share: 29 is less than half of 60, yet 29 of 57
    // selling is kMany.
    EXPECT_EQ(SeatLevelOf({60, row.selling, row.with_seats}), row.level) << row.selling << " " << row.with_seats;
  }
  EXPECT_EQ(DayCellsLegend(), "蓝：半数及以上车次有票\n黄：不到半数车次有票\n红：没有车次有票\n灰：未查询或查询失败");
}

// The classes are column places counted from 0, and an empty list stands for any class.
struct CountCase {
  std::vector<std::size_t> classes;
  std::size_t selling;
  std::size_t with_seats;
};

TEST(DayCellsTest, ATrainCountsWhenOneOfTheClassesHasSeats) {
  // Classes in column order: 硬座 软座 硬卧 软卧 特等座 一等座 二等座 高级软卧 无座.
  const TicketAnswer answer = AnswerOf({
      TrainRow("G1", "--,--,--,--,无,无,有,--,--"),   // second class, no count
      TrainRow("G3", "--,--,--,--,无,3,无,--,--"),    // first class, a number
      TrainRow("K5", "无,--,无,0,--,--,--,--,有"),    // standing only; "0" is none
      TrainRow("T7", "无,--,无,无,--,--,--,--,无"),   // none at all
      TrainRow("Z9", "--,--,x,--,--,--,--,--,--"),    // a cell that does not read
  });
  // For {5, 6} only G1 and G3 have a cell other than "--" in those columns, and each has seats in
  // one of them, hence 2 and 2. For {8} K5 and T7 sell the class but only K5 has it.
  const CountCase cases[] = {
      {{}, 5, 3},      // any class
      {{6}, 2, 1},     // second class
      {{5, 6}, 2, 2},  // first or second
      {{2, 3}, 3, 0},  // sleepers: Z9's unreadable cell counts as selling
      {{8}, 2, 1},     // no seat
      {{7}, 0, 0},     // deluxe soft sleeper: none sells it
  };
  for (const CountCase& row : cases) {
    const DaySeatCount count = CountTrainsWithSeats(answer, row.classes);
    // The total does not depend on the classes chosen; only the other two counts do.
    EXPECT_EQ(count.Trains, 5u);
    const std::string classes = testing::PrintToString(row.classes);
    EXPECT_EQ(count.Selling, row.selling) << classes;
    EXPECT_EQ(count.WithSeats, row.with_seats) << classes;
  }
  // The answer is left as it was: it can be counted again.
  EXPECT_EQ(CountTrainsWithSeats(answer, {}).WithSeats, 3u);
}

// Each test gets a strip of its own, begun on Saturday 9 January 2027, so a cell's index is the
// day of January less 9.
class RouteDayCellsTest : public ::testing::Test {
 protected:
  RouteDayCellsTest() { cells_.Begin("from", "to", {2027, 1, 9}); }

  TicketDay Answered(CivilDate date, const std::vector<std::string>& rows) { return {date, AnswerOf(rows)}; }
  // Only the kind varies between the failures; the step, the detail text and the post failure are
  // fixed, and the detail is looked for again in a tooltip.
  static TicketDay Failed(CivilDate date, QueryFailureKind kind) {
    return {date, QueryFailure{kind, QueryStep::kTickets, "Connection refused", PostFailureKind::kUnreachable}};
  }
  const DayCell& Cell(std::size_t index) const { return cells_.Cells()[index]; }

  RouteDayCells cells_;
};

TEST(DayCellsTest, TheClassChoicesAreAnyEachClassAndTheSleepers) {
  const std::vector<DayCellClassChoice>& choices = DayCellClassChoices();
  // The two extra choices are "any" at the front and the sleepers at the back.
  ASSERT_EQ(choices.size(), kSeatClasses.size() + 2);
  EXPECT_EQ(choices.front().Caption, "任一席别");
  EXPECT_TRUE(choices.front().Classes.empty());
  // The leading "any" choice shifts the classes by one, so choice 7 holds class place 6.
  EXPECT_EQ(choices[7].Caption, "二等座");
  EXPECT_EQ(choices[7].Classes, std::vector<std::size_t>{6});
  EXPECT_EQ(choices.back().Caption, "卧铺");
  std::vector<std::string> sleepers;
  // The places are turned back into captions, so a wrong column shows up by name in the failure.
  for (const std::size_t place : choices.back().Classes) sleepers.emplace_back(kSeatClasses[place].Caption);
  EXPECT_EQ(sleepers, (std::vector<std::string>{"硬卧", "软卧", "高级软卧"}));
}

TEST_F(RouteDayCellsTest, BegunCellsAreTheDaysOnSaleNoneAsked) {
  ASSERT_EQ(cells_.Cells().size(), 15u);
  EXPECT_TRUE(cells_.Holds("from", "to"));
  EXPECT_FALSE(cells_.Holds("from", "elsewhere"));
  EXPECT_EQ(Cell(0).State, DayCellState::kNotAsked);
  EXPECT_EQ(DayCellNumber(Cell(0)), "—");
  EXPECT_EQ(DayCellName(Cell(0)), "1月9日 周六，未查询");
  // The last day on sale is 23 - 9 = 14; the day after it has no cell.
  EXPECT_EQ(cells_.IndexOf({2027, 1, 23}), std::optional<std::size_t>(14));
  EXPECT_EQ(cells_.IndexOf({2027, 1, 24}), std::nullopt);
  // Clearing forgets the route as well as the cells, so Holds fails for the very route that was
  // begun.
  cells_.Clear();
  EXPECT_TRUE(cells_.Empty());
  EXPECT_FALSE(cells_.Holds("from", "to"));
}

TEST_F(RouteDayCellsTest, AnAnswerAFailureAndACancelEachLeaveTheirCell) {
  const std::int64_t minute = ChinaMinute(12, 3);
  // G1 has second class seats and G3 has none at all: 1 of 2 trains is exactly half, which the
  // tooltip below explains with the blue line of the legend.
  cells_.Take(Answered({2027, 1, 10}, {TrainRow("G1", "--,--,--,--,无,无,有,--,--"), TrainRow("G3", "无,无,无,无,无,无,无,无,无")}), minute);
  cells_.Take(Failed({2027, 1, 11}, QueryFailureKind::kExchangeFailed), minute);
  // A cancelled day keeps what the strip had for it.
  cells_.Take(Failed({2027, 1, 10}, QueryFailureKind::kCancelled), minute + 1);
  // This day had nothing yet, so a cancel leaves it not asked rather than failed.
  cells_.Take(Failed({2027, 1, 12}, QueryFailureKind::kCancelled), minute + 1);
  // A day the strip does not hold changes nothing.
  cells_.Take(Failed({2027, 2, 1}, QueryFailureKind::kExchangeFailed), minute);

  EXPECT_EQ(Cell(1).State, DayCellState::kAnswered);
  EXPECT_EQ(DayCellNumber(Cell(1)), "1");
  EXPECT_EQ(DayCellName(Cell(1)), "1月10日 周日，1 趟有票");
  // The tooltip still says 12:03, not 12:04: the cancel a minute later changed neither the answer
  // nor its time.
  EXPECT_EQ(DayCellTooltip(Cell(1), {}),
            "1月10日 周日：2 趟列车中 1 趟有票\n蓝：半数及以上车次有票\n12:03 查询；单击在余票列表中显示这一天");

  EXPECT_EQ(Cell(2).State, DayCellState::kFailed);
  EXPECT_EQ(DayCellNumber(Cell(2)), "×");
  EXPECT_EQ(DayCellName(Cell(2)), "1月11日 周一，查询失败");
  const std::string failed = DayCellTooltip(Cell(2), {});
  // rfind from position 0 can match only at the start, so this checks the tooltip's beginning; the
  // detail may stand anywhere after it.
  EXPECT_EQ(failed.rfind("1月11日 周一：获取数据失败！\n无法连接查询服务", 0), 0u) << failed;
  EXPECT_NE(failed.find("Connection refused"), std::string::npos);

  EXPECT_EQ(Cell(3).State, DayCellState::kNotAsked);

  // A failure after an answer drops the answer.
  cells_.Take(Failed({2027, 1, 10}, QueryFailureKind::kRefused), minute);
  EXPECT_EQ(Cell(1).State, DayCellState::kFailed);
  // Even in the minute of the earlier answer nothing is handed out, since the failure replaced it.
  EXPECT_FALSE(cells_.FreshAnswer({2027, 1, 10}, minute));
}

TEST_F(RouteDayCellsTest, AnAnswerIsFreshOnlyInTheMinuteItCameIn) {
  // The last minute of the day, so that the minute after it is also on another date.
  const std::int64_t minute = ChinaMinute(23, 59);
  const TicketDay day = Answered({2027, 1, 9}, {TrainRow("G1", "--,--,--,--,无,无,有,--,--")});
  cells_.Take(day, minute);
  const auto fresh = cells_.FreshAnswer({2027, 1, 9}, minute);
  ASSERT_TRUE(fresh);
  // The whole text must come back, not only its counts, for the caller to use it as a new answer.
  EXPECT_EQ(fresh->Text, std::get<TicketAnswer>(day.Result).Text);
  EXPECT_FALSE(cells_.FreshAnswer({2027, 1, 9}, minute + 1));
  EXPECT_FALSE(cells_.FreshAnswer({2027, 1, 10}, minute));  // not asked
  EXPECT_NE(DayCellTooltip(Cell(0), {}).find("23:59 查询"), std::string::npos);
}

TEST_F(RouteDayCellsTest, ChoosingClassesCountsTheKeptAnswersAgain) {
  cells_.Take(Answered({2027, 1, 9}, {TrainRow("G1", "--,--,--,--,无,无,有,--,--"), TrainRow("K5", "无,--,有,无,--,--,--,--,有")}),
              ChinaMinute(8, 0));
  cells_.Take(Failed({2027, 1, 10}, QueryFailureKind::kExchangeFailed), ChinaMinute(8, 0));
  EXPECT_EQ(Cell(0).Count.WithSeats, 2u);
  // Nothing is asked again: the kept answers are recounted. K5 has hard sleepers and G1 sells
  // none, so 2 trains with seats become 1.
  cells_.CountClasses({2, 3});  // the sleepers
  EXPECT_EQ(Cell(0).Count.WithSeats, 1u);
  // A failed day has no answer to count and stays failed.
  EXPECT_EQ(Cell(1).State, DayCellState::kFailed);
  EXPECT_NE(DayCellTooltip(Cell(0), cells_.Classes()).find("：2 趟列车，1 趟售硬卧、软卧，其中 1 趟有票\n"), std::string::npos)
      << DayCellTooltip(Cell(0), cells_.Classes());
  // A day taken later is counted for the classes chosen.
  cells_.Take(Answered({2027, 1, 11}, {TrainRow("G1", "--,--,--,--,无,无,有,--,--")}), ChinaMinute(8, 1));
  // G1 sells no sleeper, so the new day counts 0 until the choice goes back to any class, when its
  // second class seats make it 1.
  EXPECT_EQ(Cell(2).Count.WithSeats, 0u);
  cells_.CountClasses({});
  EXPECT_EQ(Cell(2).Count.WithSeats, 1u);
}

}  // namespace
}  // namespace morvane
