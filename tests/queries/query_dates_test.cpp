#include "queries/query_dates.h"

#include <gtest/gtest.h>

#include "web/text_primitives.h"

namespace morvane {
namespace {

struct AddDaysCase {
  CivilDate Start;
  int Days;
  CivilDate Expected;
};

class AddDaysTest : public ::testing::TestWithParam<AddDaysCase> {};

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
  EXPECT_EQ(TwoDigits(0), "00");
  EXPECT_EQ(TwoDigits(5), "05");
  EXPECT_EQ(TwoDigits(10), "10");
  EXPECT_EQ(TwoDigits(31), "31");
}

}  // namespace
}  // namespace morvane
