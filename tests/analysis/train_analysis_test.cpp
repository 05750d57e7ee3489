/*
 * Checks which class a train caption falls into, which part of the day a clock text falls into,
 * and how the tree model files rows under both. The two classifiers run through tables of cases.
 * For the tree, BuildTree feeds UTF-8 rows to the model through a callback, and TrainsByCategory
 * turns the row numbers it gives back into captions, so that the expected values read as plain
 * text by group and category position.
 */
#include "analysis/train_analysis.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "web/text_primitives.h"

namespace morvane {
namespace {

struct ClassCase {
  const char* Caption;  // UTF-8
  TrainClass Expected;
};

class ClassifyTrainTest : public ::testing::TestWithParam<ClassCase> {};

// The table is in UTF-8 while the classifier takes working text, so the caption is converted
// first; a failure prints the UTF-8 form.
TEST_P(ClassifyTrainTest, UsesFirstCharacterCaseSensitively) {
  EXPECT_EQ(ClassifyTrain(AnsiFromUtf8(GetParam().Caption)), GetParam().Expected) << GetParam().Caption;
}

// What follows the first character does not count: "K1(北京-上海)" is Fast like "K1". A small letter,
// a leading blank, a leading Chinese character and the empty caption all end in Ordinary.
INSTANTIATE_TEST_SUITE_P(
    Captions, ClassifyTrainTest,
    ::testing::Values(ClassCase{"G7", TrainClass::HighSpeed}, ClassCase{"D301", TrainClass::MultipleUnit},
                      ClassCase{"Z1", TrainClass::DirectExpress}, ClassCase{"T109", TrainClass::Express},
                      ClassCase{"K1", TrainClass::Fast}, ClassCase{"K1(北京-上海)", TrainClass::Fast},
                      ClassCase{"1461", TrainClass::Ordinary}, ClassCase{"L123", TrainClass::Ordinary},
                      ClassCase{"Y5", TrainClass::Ordinary}, ClassCase{"g7", TrainClass::Ordinary},
                      ClassCase{"d301", TrainClass::Ordinary}, ClassCase{"", TrainClass::Ordinary},
                      ClassCase{"高G7", TrainClass::Ordinary}, ClassCase{" G7", TrainClass::Ordinary}));

struct PeriodCase {
  const char* Time;
  DayPeriod Expected;
};

class ClassifyPeriodTest : public ::testing::TestWithParam<PeriodCase> {};

// The quotes in the failure message make an empty time visible.
TEST_P(ClassifyPeriodTest, ComparesAsText) {
  EXPECT_EQ(ClassifyPeriod(GetParam().Time), GetParam().Expected) << '"' << GetParam().Time << '"';
}

// Morning runs from "06:00" to "11:59" and Afternoon from "12:00" to "17:59", bounds included; the
// rest is Evening. "11" lies above "06:00" and, as a prefix, below "11:59", so it is Morning,
// while "12" falls between "11:59" and "12:00". With signed bytes the last case would sort below
// "11:59" and come out as Morning.
INSTANTIATE_TEST_SUITE_P(
    Times, ClassifyPeriodTest,
    ::testing::Values(PeriodCase{"06:00", DayPeriod::Morning}, PeriodCase{"11:59", DayPeriod::Morning},
                      PeriodCase{"09:30", DayPeriod::Morning}, PeriodCase{"12:00", DayPeriod::Afternoon},
                      PeriodCase{"17:59", DayPeriod::Afternoon}, PeriodCase{"05:59", DayPeriod::Evening},
                      PeriodCase{"18:00", DayPeriod::Evening}, PeriodCase{"00:00", DayPeriod::Evening},
                      PeriodCase{"23:59", DayPeriod::Evening},
                      // Without its leading zero "6:30" sorts after "17:59".
                      PeriodCase{"6:30", DayPeriod::Evening},
                      // Longer than "11:59" and smaller than "12:00": in no daytime range.
                      PeriodCase{"11:59:30", DayPeriod::Evening},
                      // A prefix of a bound is smaller than it.
                      PeriodCase{"06", DayPeriod::Evening}, PeriodCase{"11", DayPeriod::Morning},
                      PeriodCase{"12", DayPeriod::Evening}, PeriodCase{"", DayPeriod::Evening},
                      PeriodCase{"--", DayPeriod::Evening},
                      // Bytes compare unsigned: a GBK lead byte sorts after every digit.
                      PeriodCase{"1\xB5\xE3", DayPeriod::Evening}));

// A template because groups and categories are different types that both carry a Text in working
// text.
template <typename Node>
std::vector<std::string> Texts(const std::vector<Node>& nodes) {
  std::vector<std::string> texts;
  for (const Node& node : nodes) texts.push_back(Utf8FromAnsi(node.Text));
  return texts;
}

using Strings = std::vector<std::string>;

// A ticket-list row as the tree reads it, in UTF-8.
struct Row {
  std::string caption;
  std::string departure;
  std::string arrival;
};

// The captions are converted before the build and outlive it, so the callback only looks them up
// by index. Times are ASCII in these tests and go through unconverted.
std::vector<AnalysisGroup> BuildTree(const std::vector<Row>& rows) {
  std::vector<std::string> captions;
  for (const Row& row : rows) captions.push_back(AnsiFromUtf8(row.caption));
  return BuildAnalysisTreeModel(rows.size(), [&](std::size_t index) {
    return AnalysisRow{captions[index], rows[index].departure, rows[index].arrival};
  });
}

// The train nodes of every category, as their rows' captions, keyed by group index and category
// index.
std::vector<std::vector<Strings>> TrainsByCategory(const std::vector<Row>& rows) {
  // A category without trains still gets its empty entry, so result[g][c] keeps the model's
  // positions. The at() makes a row number out of range throw instead of reading past the rows.
  std::vector<std::vector<Strings>> result;
  for (const AnalysisGroup& group : BuildTree(rows)) {
    std::vector<Strings>& categories = result.emplace_back();
    for (const AnalysisCategory& category : group.Categories) {
      Strings& trains = categories.emplace_back();
      for (std::uint32_t row : category.Rows) trains.push_back(rows.at(row).caption);
    }
  }
  return result;
}

// All 6 + 3 + 3 categories are there without a single row. The size is asserted, not just
// expected, because the lines after it index the groups.
TEST(BuildAnalysisTreeModelTest, EmptyInputGivesAllGroupsAndCategories) {
  const std::vector<AnalysisGroup> tree = BuildTree({});
  EXPECT_EQ(Texts(tree), (Strings{"按等级分类", "按发车时间分类", "按到站时间分类"}));
  ASSERT_EQ(tree.size(), 3u);
  EXPECT_EQ(Texts(tree[0].Categories), (Strings{"高铁", "动车", "直特", "特快", "快速", "普快"}));
  EXPECT_EQ(Texts(tree[1].Categories), (Strings{"上午发车", "下午发车", "晚上发车"}));
  EXPECT_EQ(Texts(tree[2].Categories), (Strings{"上午到站", "下午到站", "晚上到站"}));
  for (const auto& group : TrainsByCategory({})) {
    for (const Strings& trains : group) EXPECT_TRUE(trains.empty());
  }
}

// T is the fourth class, index 3. 23:10 is past "17:59", so the departure is in the evening, index
// 2; 07:05 gives the morning, index 0. Each group judges its own field.
TEST(BuildAnalysisTreeModelTest, OvernightTrainLeavesInEveningArrivesInMorning) {
  const auto trains = TrainsByCategory({{"T109", "23:10", "07:05"}});
  EXPECT_EQ(trains[0][3], Strings{"T109"});
  EXPECT_EQ(trains[1][2], Strings{"T109"});
  EXPECT_EQ(trains[2][0], Strings{"T109"});
}

// The "--" of K3 does not drop the row from the arrival group: it sorts below "06:00" and so joins
// 20:00 in the evening. Within a category K1 stays before K3, as in the input.
TEST(BuildAnalysisTreeModelTest, EveryRowGivesThreeNodesInRowOrder) {
  const auto trains = TrainsByCategory({
      {"K1(北京-上海)", "08:00", "20:00"},
      {"G7", "13:00", "15:30"},
      {"K3", "09:15", "--"},
  });
  const std::vector<std::vector<Strings>> expected{
      {{"G7"}, {}, {}, {}, {"K1(北京-上海)", "K3"}, {}},
      {{"K1(北京-上海)", "K3"}, {"G7"}, {}},
      {{}, {"G7"}, {"K1(北京-上海)", "K3"}},
  };
  EXPECT_EQ(trains, expected);
}

// Nodes stand for rows, not for distinct captions, so two equal rows must not be merged. The 12:00
// arrival is the first minute of the afternoon, index 1.
TEST(BuildAnalysisTreeModelTest, RepeatedCaptionsStayAsSeparateNodes) {
  const auto trains = TrainsByCategory({{"D301", "07:00", "12:00"}, {"D301", "07:00", "12:00"}});
  EXPECT_EQ(trains[0][1], (Strings{"D301", "D301"}));
  EXPECT_EQ(trains[1][0], (Strings{"D301", "D301"}));
  EXPECT_EQ(trains[2][1], (Strings{"D301", "D301"}));
}

}  // namespace
}  // namespace morvane
