/*
 * Files train rows into a tree of three groups, each with fixed categories that hold row indices
 * instead of row text. BuildAnalysisTreeModel lays out every category first, so empty ones appear
 * too, then enters each row once per group, using ClassifyTrain for the caption and ClassifyPeriod
 * for both times. The enum values these return are used directly as category positions, so enum
 * order and caption order must change together.
 */
#include "analysis/train_analysis.h"

#include <array>
#include <cstddef>
#include <limits>
#include <stdexcept>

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
  // Built on the first call and shared afterwards, so the captions are converted only once.
  static const Captions captions;
  return captions;
}

template <std::size_t N>
AnalysisGroup GroupNode(const WorkText& caption, const std::array<WorkText, N>& categories) {
  AnalysisGroup group{caption, {}};
  group.Categories.reserve(N);
  for (const WorkText& category : categories) group.Categories.push_back(AnalysisCategory{category, {}});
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
    // Case counts: "k7" lands here, as does a number without a letter such as "1461".
    default:
      return TrainClass::Ordinary;
  }
}

DayPeriod ClassifyPeriod(std::string_view time) {
  // Plain text comparison, not a time parse: "6:30" and "11:59:30" deliberately fall outside the
  // daytime ranges.
  if (CompareTexts(time, "06:00") >= 0 && CompareTexts(time, "11:59") <= 0) return DayPeriod::Morning;
  if (CompareTexts(time, "12:00") >= 0 && CompareTexts(time, "17:59") <= 0) return DayPeriod::Afternoon;
  // Also takes what sorts before "06:00": "05:40" fails both lower bounds and joins "18:00" here.
  return DayPeriod::Evening;
}

std::vector<AnalysisGroup> BuildAnalysisTreeModel(std::size_t row_count,
                                                  const std::function<AnalysisRow(std::size_t)>& row_at) {
  // Indices are stored in 32 bits; refusing larger counts up front keeps the cast in the loop from
  // wrapping.
  if (row_count > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("too many trains for the tree");
  const Captions& captions = TreeCaptions();
  std::vector<AnalysisGroup> tree;
  tree.reserve(3);
  tree.push_back(GroupNode(captions.ByClass, captions.Classes));
  tree.push_back(GroupNode(captions.ByDeparture, captions.Departures));
  tree.push_back(GroupNode(captions.ByArrival, captions.Arrivals));

  // These references point into the tree's elements, so they are taken after the last push_back;
  // growth beyond the reserve would leave them dangling.
  std::vector<AnalysisCategory>& classes = tree[0].Categories;
  std::vector<AnalysisCategory>& departures = tree[1].Categories;
  std::vector<AnalysisCategory>& arrivals = tree[2].Categories;
  for (std::size_t index = 0; index < row_count; ++index) {
    const AnalysisRow row = row_at(index);
    const auto train = static_cast<std::uint32_t>(index);
    // Row 4 with "D301", "12:00" and "18:05" puts 4 under MultipleUnit, Afternoon and Evening.
    // Indices within a category stay ascending.
    classes[static_cast<std::size_t>(ClassifyTrain(row.Caption))].Rows.push_back(train);
    departures[static_cast<std::size_t>(ClassifyPeriod(row.DepartureTime))].Rows.push_back(train);
    arrivals[static_cast<std::size_t>(ClassifyPeriod(row.ArrivalTime))].Rows.push_back(train);
  }
  return tree;
}

}  // namespace morvane
