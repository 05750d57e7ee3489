#pragma once

// The remaining-ticket parse written plainly, one whole-text replacement after another on copies,
// as the answer's format describes it. The parser proper does the same work in place and in one
// walk per row; tests and the fuzzer compare the two.

#include <string>
#include <string_view>

#include "queries/remaining_ticket_query.h"
#include "web/text_primitives.h"

namespace morvane::step_by_step {

inline RemainingTicketRow CutRow(std::string_view piece) {
  std::string cells(piece);
  cells = ReplaceEvery(cells, ",\"", ",");
  cells = ReplaceEvery(cells, "\"", ",");
  RemainingTicketRow row = SplitText(cells, ',');
  for (std::size_t j = 0; j < row.size(); ++j) {
    std::string& cell = row[j];
    const std::size_t link = cell.find('^');
    if (link != std::string::npos) cell.resize(link);
    if (j + 1 == row.size()) cell = ReplaceEvery(cell, ")", "");
  }
  if (row.size() < kRemainingTicketCellCount) row.resize(kRemainingTicketCellCount);
  row[kTrainCodeCell] = TrainCodeOfCaption(row[kFirstShownCell]);
  return row;
}

// Only the rows: the caption has one cut, shared by both.
inline std::vector<RemainingTicketRow> Rows(std::string_view answer) {
  std::vector<RemainingTicketRow> rows;
  if (answer.size() < kMinimumRowAnswerLength) return rows;
  const int first_call = PosOf("parent.mygrid.addRow", answer);
  std::string work(first_call == 0 ? answer : answer.substr(static_cast<std::size_t>(first_call) - 1));
  work = ReplaceEvery(work, "</script>", "");
  work = ReplaceEvery(work, "//parent.mygrid.addRow", "noused");
  work = ReplaceEvery(work, "parent.mygrid.addRow", "myused");
  for (const std::string& piece : SplitText(work, ';')) {
    if (piece.substr(0, 2) == "my") rows.push_back(CutRow(piece));
  }
  return rows;
}

}  // namespace morvane::step_by_step
