#pragma once

// Grouping of the trains of a remaining-ticket answer: by class and by period of the day.
// Texts are working text (GBK).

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
  std::string Caption;
  std::string DepartureTime;  // sub-item 2
  std::string ArrivalTime;    // sub-item 3
};

struct AnalysisNode {
  std::string Text;
  std::vector<AnalysisNode> Children;
};

// The three group nodes, each with its category nodes (all always present) and the train nodes
// in row order.
std::vector<AnalysisNode> BuildAnalysisTreeModel(const std::vector<AnalysisRow>& rows);

}  // namespace morvane
