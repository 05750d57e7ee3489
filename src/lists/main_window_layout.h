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

// The analysis panel's left edge when it opens on its own: centred on the window's outer width,
// but never left of clear_right (where the ticket list's times end), as far as the client area
// holds the panel.
inline int AnalysisPanelLeft(int outer_width, int client_width, int panel_width, int clear_right) {
  const int centred = CentredOffset(outer_width, panel_width);
  const int wanted = centred < clear_right ? clear_right : centred;
  const int last = client_width - panel_width;
  return wanted > last ? (last > 0 ? last : 0) : wanted;
}

// The first status panel's share of the bar: five eighths, truncated.
inline int FirstStatusPanelWidth(int bar_width) { return 5 * bar_width / 8; }

}  // namespace morvane
