#include "queries/query_dates.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "web/text_primitives.h"

namespace morvane {
namespace {

using std::chrono::system_clock;

// Builds the instant from calendar parts without the C library's local time functions, so the
// table does not depend on the machine's time zone.
system_clock::time_point Utc(int year, unsigned month, unsigned day, int hour, int minute) {
  return std::chrono::sys_days{std::chrono::year{year} / std::chrono::month{month} / std::chrono::day{day}} +
         std::chrono::hours{hour} + std::chrono::minutes{minute};
}

// The failure message prints Instant, while At is what gets converted; the two must be kept in
// step by hand when a case is added.
struct ChinaDateCase {
  const char* Instant;  // UTC, for the message
  system_clock::time_point At;
  CivilDate Expected;
};

// Instants around midnight in China, where the machine's calendar of most zones says another day.
const ChinaDateCase kChinaDates[] = {
    {"2031-04-30T15:59Z", Utc(2031, 4, 30, 15, 59), {2031, 4, 30}},
    {"2031-04-30T16:00Z", Utc(2031, 4, 30, 16, 0), {2031, 5, 1}},
    {"2031-04-30T10:00Z", Utc(2031, 4, 30, 10, 0), {2031, 4, 30}},
    {"2031-05-01T00:00Z", Utc(2031, 5, 1, 0, 0), {2031, 5, 1}},
    {"2030-12-31T16:00Z", Utc(2030, 12, 31, 16, 0), {2031, 1, 1}},
    {"2032-02-28T16:30Z", Utc(2032, 2, 28, 16, 30), {2032, 2, 29}},
    {"1969-12-31T16:00Z", Utc(1969, 12, 31, 16, 0), {1970, 1, 1}},
    // China kept summer time (UTC+9) from 1986 to 1991: the zone's history, not a fixed offset.
    {"1988-07-01T15:00Z", Utc(1988, 7, 1, 15, 0), {1988, 7, 2}},
    {"1988-07-01T14:59Z", Utc(1988, 7, 1, 14, 59), {1988, 7, 1}},
};

class ChinaDateAtTest : public ::testing::TestWithParam<ChinaDateCase> {};

// At UTC+8, 15:59Z is 23:59 of the same day in China and 16:00Z is already the next day. In the
// summer of 1988 the day changes an hour earlier: 15:00Z plus nine hours is midnight, so 1 July
// becomes 2 July.
TEST_P(ChinaDateAtTest, IsTheDayInChina) {
  const CivilDate date = ChinaDateAt(GetParam().At);
  EXPECT_EQ(date, GetParam().Expected) << GetParam().Instant << " gave " << date.Year << '-' << date.Month << '-'
                                       << date.Day;
}

INSTANTIATE_TEST_SUITE_P(Instants, ChinaDateAtTest, ::testing::ValuesIn(kChinaDates));

// Every day of the table and today, computed with TZ set to zone; run in a child process, as
// changing TZ is not safe beside other threads. Mismatches are written to stderr.
[[noreturn]] void CheckChinaDatesUnder(const char* zone) {
  // The last argument makes setenv replace a TZ that is already set, and tzset makes the C library
  // read the new value.
  setenv("TZ", zone, 1);
  tzset();
  bool all_match = true;
  for (const ChinaDateCase& entry : kChinaDates) {
    if (ChinaDateAt(entry.At) != entry.Expected) {
      std::fprintf(stderr, "%s is another day\n", entry.Instant);
      all_match = false;
    }
  }
  // Midnight in China may pass between two clock reads, so today may match the day of either the
  // instant before the call or the one after it.
  const auto before = system_clock::now();
  const CivilDate today = ChinaToday();
  const auto after = system_clock::now();
  if (today != ChinaDateAt(before) && today != ChinaDateAt(after)) {
    std::fprintf(stderr, "today is %d-%d-%d\n", today.Year, today.Month, today.Day);
    all_match = false;
  }
  // Ends the child at once, without exit handlers or static destructors; the exit code is the only
  // result the parent checks.
  std::_Exit(all_match ? 0 : 1);
}

// Between them these zones are on another day than China at every hour (Kiritimati ahead,
// Pago Pago and Los Angeles behind).
TEST(ChinaTodayTest, TheMachinesTimeZonePlaysNoPart) {
  for (const char* zone : {"Pacific/Kiritimati", "America/Los_Angeles", "Pacific/Pago_Pago", "UTC"}) {
    // Each zone gets a child of its own, so the TZ of the test process stays as it was. The empty
    // pattern accepts whatever the child wrote to stderr.
    EXPECT_EXIT(CheckChinaDatesUnder(zone), ::testing::ExitedWithCode(0), "") << zone;
  }
}

// Without the system's zone file the day comes from ICU's copy of the zone, the same days. The
// file is read once a process, hence a fresh process for the test.
TEST(ChinaTodayTest, WithoutTheSystemsZoneFileICUsZoneGivesTheSameDays) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        setenv("TZDIR", "/nonexistent-zone-directory", 1);
        CheckChinaDatesUnder("UTC");
      },
      ::testing::ExitedWithCode(0), "");
}

struct AddDaysCase {
  CivilDate Start;
  int Days;
  CivilDate Expected;
};

class AddDaysTest : public ::testing::TestWithParam<AddDaysCase> {};

// From 28 December, 14 days are 3 to the end of the year and 11 more, giving 11 January. The year
// 2100 has no 29 February but 2000 has one, as only centuries divisible by 400 are leap years. A
// negative count goes backwards.
TEST_P(AddDaysTest, RollsOverMonthsAndYears) {
  const CivilDate result = AddDays(GetParam().Start, GetParam().Days);
  EXPECT_EQ(result, GetParam().Expected) << result.Year << '-' << result.Month << '-' << result.Day;
}

INSTANTIATE_TEST_SUITE_P(Dates, AddDaysTest,
                         ::testing::Values(AddDaysCase{{2011, 5, 5}, 0, {2011, 5, 5}},
                                           AddDaysCase{{2011, 5, 31}, 1, {2011, 6, 1}},
                                           AddDaysCase{{2011, 12, 28}, 14, {2012, 1, 11}},
                                           AddDaysCase{{2012, 2, 28}, 1, {2012, 2, 29}},
                                           AddDaysCase{{2012, 2, 29}, 1, {2012, 3, 1}},
                                           AddDaysCase{{2011, 2, 28}, 1, {2011, 3, 1}},
                                           AddDaysCase{{2100, 2, 28}, 1, {2100, 3, 1}},
                                           AddDaysCase{{2000, 2, 28}, 1, {2000, 2, 29}},
                                           AddDaysCase{{2012, 1, 1}, -1, {2011, 12, 31}}));

struct ItemsCase {
  CivilDate Today;
  const char* First;  // UTF-8
  const char* Last;
};

class QueryDateItemsTest : public ::testing::TestWithParam<ItemsCase> {};

// Today is item 0, so the last item is 14 days ahead: 20 February 2012 gives 5 March, as that
// February has 29 days. The items are in the ANSI code page and are turned into UTF-8 for
// comparison with the literals.
TEST_P(QueryDateItemsTest, FifteenDaysFromToday) {
  const std::vector<std::string> items = QueryDateItems(GetParam().Today);
  ASSERT_EQ(items.size(), 15u);
  EXPECT_EQ(Utf8FromAnsi(items.front()), GetParam().First);
  EXPECT_EQ(Utf8FromAnsi(items.back()), GetParam().Last);
  EXPECT_EQ(items.front(), FormatQueryDate(GetParam().Today));
  for (int i = 0; i < 15; ++i) {
    EXPECT_EQ(items[static_cast<std::size_t>(i)], FormatQueryDate(AddDays(GetParam().Today, i))) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Days, QueryDateItemsTest,
                         ::testing::Values(ItemsCase{{2011, 5, 5}, "2011年05月05日", "2011年05月19日"},
                                           ItemsCase{{2011, 12, 28}, "2011年12月28日", "2012年01月11日"},
                                           ItemsCase{{2012, 2, 20}, "2012年02月20日", "2012年03月05日"}));

TEST(FormatQueryDateTest, WritesWorkingText) {
  EXPECT_EQ(FormatQueryDate({2011, 5, 5}), AnsiFromUtf8("2011年05月05日"));
  EXPECT_EQ(Utf8FromAnsi(FormatQueryDate({2012, 2, 29})), "2012年02月29日");
  EXPECT_EQ(Utf8FromAnsi(FormatQueryDate({2011, 11, 10})), "2011年11月10日");
}

TEST(TwoDigitsTest, PadsSingleDigits) {
  // Zero is padded like any other single digit and does not give an empty text.
  EXPECT_EQ(TwoDigits(0), "00");
  EXPECT_EQ(TwoDigits(5), "05");
  EXPECT_EQ(TwoDigits(10), "10");
  EXPECT_EQ(TwoDigits(31), "31");
}

}  // namespace
}  // namespace morvane
