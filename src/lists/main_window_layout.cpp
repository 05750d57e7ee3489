#include "lists/main_window_layout.h"

namespace morvane {

const std::vector<int>& TicketListShares() {
  static const std::vector<int> shares{15, 5, 5, 5, 5, 5, 5, 5, 5, 5, 8, 8, 8, 10, 5, 0};
  return shares;
}

const std::vector<int>& FareListShares() {
  // The berths' fares (three and two prices) take what the single prices can spare.
  static const std::vector<int> shares{12, 7, 7, 6, 6, 14, 10, 6, 6, 6, 10, 6, 0};
  return shares;
}

const std::vector<int>& AgencyListShares() {
  static const std::vector<int> shares{30, 45, 12, 12};
  return shares;
}

std::vector<int> ShareWidths(int width, const std::vector<int>& shares) {
  std::vector<int> widths;
  widths.reserve(shares.size());
  for (const int share : shares) widths.push_back(width * share / 100);
  return widths;
}

}  // namespace morvane
