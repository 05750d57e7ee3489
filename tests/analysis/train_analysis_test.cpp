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

TEST_P(ClassifyTrainTest, UsesFirstCharacterCaseSensitively) {
  EXPECT_EQ(ClassifyTrain(AnsiFromUtf8(GetParam().Caption)), GetParam().Expected) << GetParam().Caption;
}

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

TEST_P(ClassifyPeriodTest, ComparesAsText) {
  EXPECT_EQ(ClassifyPeriod(GetParam().Time), GetParam().Expected) << '"' << GetParam().Time << '"';
}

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

std::vector<std::string> Texts(const std::vector<AnalysisNode>& nodes) {
  std::vector<std::string> texts;
  for (const AnalysisNode& node : nodes) texts.push_back(Utf8FromAnsi(node.Text));
  return texts;
}

using Strings = std::vector<std::string>;

// Children of every category, as UTF-8, keyed by group index and category index.
std::vector<std::vector<Strings>> TrainsByCategory(const std::vector<AnalysisNode>& tree) {
  std::vector<std::vector<Strings>> result;
  for (const AnalysisNode& group : tree) {
    std::vector<Strings>& categories = result.emplace_back();
    for (const AnalysisNode& category : group.Children) {
      categories.push_back(Texts(category.Children));
      for (const AnalysisNode& train : category.Children) EXPECT_TRUE(train.Children.empty());
    }
  }
  return result;
}

TEST(BuildAnalysisTreeModelTest, EmptyInputGivesAllGroupsAndCategories) {
  const std::vector<AnalysisNode> tree = BuildAnalysisTreeModel({});
  EXPECT_EQ(Texts(tree), (Strings{"按等级分类", "按发车时间分类", "按到站时间分类"}));
  ASSERT_EQ(tree.size(), 3u);
  EXPECT_EQ(Texts(tree[0].Children), (Strings{"高铁", "动车", "直特", "特快", "快速", "普快"}));
  EXPECT_EQ(Texts(tree[1].Children), (Strings{"上午发车", "下午发车", "晚上发车"}));
  EXPECT_EQ(Texts(tree[2].Children), (Strings{"上午到站", "下午到站", "晚上到站"}));
  for (const auto& group : TrainsByCategory(tree)) {
    for (const Strings& trains : group) EXPECT_TRUE(trains.empty());
  }
}

AnalysisRow Row(const char* caption, const char* departure, const char* arrival) {
  return AnalysisRow{AnsiFromUtf8(caption), departure, arrival};
}

TEST(BuildAnalysisTreeModelTest, OvernightTrainLeavesInEveningArrivesInMorning) {
  const auto trains = TrainsByCategory(BuildAnalysisTreeModel({Row("T109", "23:10", "07:05")}));
  EXPECT_EQ(trains[0][3], Strings{"T109"});
  EXPECT_EQ(trains[1][2], Strings{"T109"});
  EXPECT_EQ(trains[2][0], Strings{"T109"});
}

TEST(BuildAnalysisTreeModelTest, EveryRowGivesThreeNodesInRowOrder) {
  const auto trains = TrainsByCategory(BuildAnalysisTreeModel({
      Row("K1(北京-上海)", "08:00", "20:00"),
      Row("G7", "13:00", "15:30"),
      Row("K3", "09:15", "--"),
  }));
  const std::vector<std::vector<Strings>> expected{
      {{"G7"}, {}, {}, {}, {"K1(北京-上海)", "K3"}, {}},
      {{"K1(北京-上海)", "K3"}, {"G7"}, {}},
      {{}, {"G7"}, {"K1(北京-上海)", "K3"}},
  };
  EXPECT_EQ(trains, expected);
}

TEST(BuildAnalysisTreeModelTest, RepeatedCaptionsStayAsSeparateNodes) {
  const auto trains = TrainsByCategory(
      BuildAnalysisTreeModel({Row("D301", "07:00", "12:00"), Row("D301", "07:00", "12:00")}));
  EXPECT_EQ(trains[0][1], (Strings{"D301", "D301"}));
  EXPECT_EQ(trains[1][0], (Strings{"D301", "D301"}));
  EXPECT_EQ(trains[2][1], (Strings{"D301", "D301"}));
}

}  // namespace
}  // namespace morvane
