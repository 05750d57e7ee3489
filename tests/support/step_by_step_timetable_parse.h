#pragma once

// The timetable cut written plainly, one whole-text replacement after another on copies, as the
// site's page describes it. The parser proper does the replacements in one walk where that gives
// the same text; tests and the fuzzer compare the two.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "timetable/timetable_parser.h"
#include "web/text_primitives.h"

namespace morvane::step_by_step {

inline std::optional<std::vector<TimetableRow>> TimetableRows(std::string_view answer) {
  const int head_end = PosOf("</thead>", answer);
  if (head_end < 12) return std::nullopt;
  const std::string_view rest = answer.substr(static_cast<std::size_t>(head_end) + 7);
  const int table_end = PosOf("</TABLE>", rest);
  std::string text = TrimBlanks(table_end > 0 ? rest.substr(0, static_cast<std::size_t>(table_end) - 1) : "");
  text = ReplaceEvery(text,
                      " class=\"gridout\" onmouseout=\"this.className='gridout'\" "
                      "onmouseover=\"this.className='gridhover'\"",
                      "");
  text = ReplaceEvery(text, "</tr>", "");
  text = ReplaceEvery(text, "</td>", "");
  text = ReplaceEvery(text, "</TR>", "");
  text = ReplaceEvery(text, "</TD>", "");
  text = ReplaceEvery(text, "<TR>", "<tr>");
  text = ReplaceEvery(text, "<TD>", "<td>");
  text = ReplaceEvery(text, "</a>", "");
  text = ReplaceEvery(text, "<tr>", ";");

  std::vector<TimetableRow> rows;
  const TStringArray pieces = SplitText(text, ';');
  for (std::size_t p = 1; p < pieces.size(); ++p) {
    const TStringArray cells = SplitText(ReplaceEvery(pieces[p], "<td>", ";"), ';');
    TimetableRow& row = rows.emplace_back();
    for (std::size_t c = 1; c < cells.size() && c <= kTimetableColumnCount; ++c) {
      const std::size_t tag_end = cells[c].find('>');
      row.push_back(TrimBlanks(tag_end == std::string::npos ? std::string_view(cells[c])
                                                            : std::string_view(cells[c]).substr(tag_end + 1)));
    }
    row.resize(kTimetableColumnCount);
  }
  return rows;
}

}  // namespace morvane::step_by_step
