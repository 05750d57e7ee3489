#pragma once

// Grouping of the trains of a remaining-ticket answer: by class and by period of the day.
// Texts are working text (GBK).

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace morvane {

enum class TrainClass { HighSpeed, MultipleUnit, DirectExpress, Express, Fast, Ordinary };
enum class DayPeriod { Morning, Afternoon, Evening };

TrainClass ClassifyTrain(std::string_view caption);
DayPeriod ClassifyPeriod(std::string_view time);

// What the tree reads of one ticket-list row.
struct AnalysisRow {
  std::string_view Caption;
  std::string_view DepartureTime;  // sub-item 2
  std::string_view ArrivalTime;    // sub-item 3
};

// A category node and its train nodes, each given by its row: a train node shows that row's
// caption. Four bytes a node keep a tree of a million trains small.
struct AnalysisCategory {
  std::string Text;
  std::vector<std::uint32_t> Rows;
};

struct AnalysisGroup {
  std::string Text;
  std::vector<AnalysisCategory> Categories;
};

// The three group nodes, each with its category nodes (all always present) and the train nodes
// in row order: every row is a train node once in each group. row_at(i) is row i, for i below
// row_count.
std::vector<AnalysisGroup> BuildAnalysisTreeModel(std::size_t row_count,
                                                  const std::function<AnalysisRow(std::size_t)>& row_at);

}  // namespace morvane
