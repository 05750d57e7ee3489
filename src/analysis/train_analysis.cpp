#include "analysis/train_analysis.h"

#include <array>
#include <cstddef>

#include "web/text_primitives.h"

namespace morvane {
namespace {

constexpr std::size_t kClassCount = 6;
constexpr std::size_t kPeriodCount = 3;

// Node captions in tree order; indices follow the enum values.
struct Captions {
  WorkText ByClass = AnsiFromUtf8("按等级分类");
  WorkText ByDeparture = AnsiFromUtf8("按发车时间分类");
  WorkText ByArrival = AnsiFromUtf8("按到站时间分类");
  std::array<WorkText, kClassCount> Classes{AnsiFromUtf8("高铁"), AnsiFromUtf8("动车"), AnsiFromUtf8("直特"),
                                            AnsiFromUtf8("特快"), AnsiFromUtf8("快速"), AnsiFromUtf8("普快")};
  std::array<WorkText, kPeriodCount> Departures{AnsiFromUtf8("上午发车"), AnsiFromUtf8("下午发车"),
                                                AnsiFromUtf8("晚上发车")};
  std::array<WorkText, kPeriodCount> Arrivals{AnsiFromUtf8("上午到站"), AnsiFromUtf8("下午到站"),
                                              AnsiFromUtf8("晚上到站")};
};

const Captions& TreeCaptions() {
  static const Captions captions;
  return captions;
}

template <std::size_t N>
AnalysisNode GroupNode(const WorkText& caption, const std::array<WorkText, N>& categories) {
  AnalysisNode group{caption, {}};
  group.Children.reserve(N);
  for (const WorkText& category : categories) group.Children.push_back(AnalysisNode{category, {}});
  return group;
}

}  // namespace

TrainClass ClassifyTrain(std::string_view caption) {
  // A GBK lead byte is never ASCII, so looking at the first byte is looking at the first character.
  if (caption.empty()) return TrainClass::Ordinary;
  switch (caption.front()) {
    case 'D':
      return TrainClass::MultipleUnit;
    case 'Z':
      return TrainClass::DirectExpress;
    case 'T':
      return TrainClass::Express;
    case 'K':
      return TrainClass::Fast;
    case 'G':
      return TrainClass::HighSpeed;
    default:
      return TrainClass::Ordinary;
  }
}

DayPeriod ClassifyPeriod(std::string_view time) {
  // Plain text comparison, not a time parse: "6:30" and "11:59:30" deliberately fall outside the
  // daytime ranges.
  if (CompareTexts(time, "06:00") >= 0 && CompareTexts(time, "11:59") <= 0) return DayPeriod::Morning;
  if (CompareTexts(time, "12:00") >= 0 && CompareTexts(time, "17:59") <= 0) return DayPeriod::Afternoon;
  return DayPeriod::Evening;
}

std::vector<AnalysisNode> BuildAnalysisTreeModel(const std::vector<AnalysisRow>& rows) {
  const Captions& captions = TreeCaptions();
  std::vector<AnalysisNode> tree;
  tree.reserve(3);
  tree.push_back(GroupNode(captions.ByClass, captions.Classes));
  tree.push_back(GroupNode(captions.ByDeparture, captions.Departures));
  tree.push_back(GroupNode(captions.ByArrival, captions.Arrivals));

  std::vector<AnalysisNode>& classes = tree[0].Children;
  std::vector<AnalysisNode>& departures = tree[1].Children;
  std::vector<AnalysisNode>& arrivals = tree[2].Children;
  for (const AnalysisRow& row : rows) {
    classes[static_cast<std::size_t>(ClassifyTrain(row.Caption))].Children.push_back({row.Caption, {}});
    departures[static_cast<std::size_t>(ClassifyPeriod(row.DepartureTime))].Children.push_back(
        {row.Caption, {}});
    arrivals[static_cast<std::size_t>(ClassifyPeriod(row.ArrivalTime))].Children.push_back({row.Caption, {}});
  }
  return tree;
}

}  // namespace morvane
