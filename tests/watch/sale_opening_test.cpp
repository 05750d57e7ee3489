#include "watch/sale_opening.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "queries/route_and_day.h"

namespace morvane {
namespace {

using std::chrono::sys_days;
using namespace std::chrono_literals;
using TimePoint = std::chrono::system_clock::time_point;

TimePoint Utc(int year, unsigned month, unsigned day, int hour, int minute) {
  return sys_days{std::chrono::year{year} / month / day} + std::chrono::hours{hour} + std::chrono::minutes{minute};
}

struct OpeningCase {
  const char* name;
  CivilDate travel_day;
  int opens;
  CivilDate opening_day;
  TimePoint opening;  // UTC
  const char* text;
};

class SaleOpeningTest : public ::testing::TestWithParam<OpeningCase> {};

// A day goes on sale 14 days before it at the opening time in China, across a month's or a
// year's end, a leap day, China's midnight (the UTC day before) and China's summer time of 1988.
TEST_P(SaleOpeningTest, TheDayAndInstantADayGoesOnSale) {
  const OpeningCase& c = GetParam();
  EXPECT_EQ(SaleOpeningDay(c.travel_day), c.opening_day);
  EXPECT_EQ(SaleOpensAt(c.travel_day, c.opens), c.opening);
  EXPECT_EQ(ChinaDateAt(c.opening), c.opening_day);
  EXPECT_EQ(SaleOpeningText(c.travel_day, c.opens), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    Days, SaleOpeningTest,
    ::testing::Values(
        OpeningCase{"Usual", {2027, 1, 18}, 8 * 60, {2027, 1, 4}, Utc(2027, 1, 4, 0, 0), "01月04日 08:00"},
        OpeningCase{"AcrossTheMonthsEnd", {2027, 2, 3}, 8 * 60, {2027, 1, 20}, Utc(2027, 1, 20, 0, 0), "01月20日 08:00"},
        OpeningCase{"AcrossTheYearsEnd", {2027, 1, 5}, 15 * 60 + 30, {2026, 12, 22}, Utc(2026, 12, 22, 7, 30),
                    "12月22日 15:30"},
        OpeningCase{"LeapDay", {2028, 3, 14}, 8 * 60, {2028, 2, 29}, Utc(2028, 2, 29, 0, 0), "02月29日 08:00"},
        OpeningCase{"MidnightInChinaIsTheUtcDayBefore", {2027, 3, 1}, 0, {2027, 2, 15}, Utc(2027, 2, 14, 16, 0),
                    "02月15日 00:00"},
        OpeningCase{"LastMinuteOfTheDayInChina", {2027, 3, 1}, 23 * 60 + 59, {2027, 2, 15}, Utc(2027, 2, 15, 15, 59),
                    "02月15日 23:59"},
        OpeningCase{"SummerTimeOf1988", {1988, 7, 15}, 8 * 60, {1988, 7, 1}, Utc(1988, 6, 30, 23, 0), "07月01日 08:00"}),
    [](const auto& info) { return std::string(info.param.name); });

// A fake clock that moves on by each sleep the wait asks for: no poll before the first poll
// time, the first at the opening plus the jitter the draw gives, never a sleep longer than a
// minute.
TEST(PreSaleWaitTest, TheFirstPollComesAtTheOpeningPlusItsJitter) {
  const CivilDate travel_day{2027, 1, 18};
  const TimePoint opening = Utc(2027, 1, 4, 0, 0);
  const struct {
    double draw;
    std::chrono::milliseconds jitter;
  } draws[] = {{0.0, 5'000ms}, {0.5, 32'500ms}, {0.9999, 59'995ms}, {-1.0, 5'000ms}, {2.0, 60'000ms}};
  for (const auto& [draw, jitter] : draws) {
    SCOPED_TRACE(draw);
    const PreSaleWait wait(travel_day, 8 * 60, [d = draw] { return d; });
    EXPECT_EQ(wait.Opening(), opening);
    EXPECT_EQ(wait.FirstPoll(), opening + jitter);
    EXPECT_GE(wait.FirstPoll() - wait.Opening(), PreSaleWait::kLeastJitter);
    EXPECT_LE(wait.FirstPoll() - wait.Opening(), PreSaleWait::kMostJitter);

    // Made the evening before, at 19:42:07.3 in China.
    TimePoint now = Utc(2027, 1, 3, 11, 42) + 7300ms;
    int sleeps = 0;
    for (auto sleep = wait.SleepAt(now); sleep > 0ms; sleep = wait.SleepAt(now)) {
      ASSERT_LE(sleep, PreSaleWait::kLongestSleep);
      ASSERT_TRUE(wait.Waiting(now));
      ASSERT_LT(now, opening + jitter) << "a poll is held back only before its time";
      now += sleep;
      ASSERT_LT(++sleeps, 1000);
    }
    EXPECT_EQ(now, opening + jitter) << "the first poll is due exactly then, not later";
    EXPECT_FALSE(wait.Waiting(now));
    EXPECT_GE(sleeps, 12 * 60) << "a long wait looks at the clock every minute";
  }
}

// A clock set back or a machine that slept: the wait reads the clock anew, so it is due at once
// when the time has passed and waits again when the clock went back.
TEST(PreSaleWaitTest, TheWaitFollowsTheClockItIsGiven) {
  const PreSaleWait wait({2027, 1, 18}, 8 * 60, [] { return 0.0; });
  const TimePoint first = wait.FirstPoll();
  EXPECT_EQ(wait.SleepAt(first + 3h), 0ms);
  EXPECT_EQ(wait.SleepAt(first), 0ms);
  EXPECT_EQ(wait.SleepAt(first - 1ms), 1ms);
  EXPECT_EQ(wait.SleepAt(first - 1500us), 2ms) << "rounded up: never woken before the time";
  EXPECT_EQ(wait.SleepAt(first - 10h), PreSaleWait::kLongestSleep);
}

// The service's refusal means "not on sale yet" for the newest day on sale and the days after it.
TEST(PreSaleWaitTest, ARefusalMeansNotOnSaleFromTheNewestDayOn) {
  const CivilDate today{2027, 1, 31};
  const struct {
    CivilDate day;
    bool not_on_sale;
  } days[] = {{{2027, 1, 31}, false}, {{2027, 2, 13}, false}, {{2027, 2, 14}, true}, {{2027, 2, 15}, true},
              {{2027, 3, 30}, true}};
  for (const auto& [day, not_on_sale] : days) {
    WatchDefinition watch;
    watch.Date = day;
    EXPECT_EQ(WatchDayNewestOrLater(watch, today), not_on_sale) << IsoDate(day);
  }
}

}  // namespace
}  // namespace morvane
