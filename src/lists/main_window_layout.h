#pragma once

// The size rules of the main window that need no window: column shares and centring. Pure.

#include <vector>

namespace morvane {

// Column shares in per cent; the hidden last columns get 0.
const std::vector<int>& TicketListShares();  // 16 columns
const std::vector<int>& FareListShares();    // 13 columns
const std::vector<int>& AgencyListShares();  // 4 columns

// The whole-number part of width * share / 100 for each column.
std::vector<int> ShareWidths(int width, const std::vector<int>& shares);

// The offset that centres inner in outer, truncated toward zero.
inline int CentredOffset(int outer, int inner) { return (outer - inner) / 2; }

// The first status panel's share of the bar: five eighths, truncated.
inline int FirstStatusPanelWidth(int bar_width) { return 5 * bar_width / 8; }

}  // namespace morvane
