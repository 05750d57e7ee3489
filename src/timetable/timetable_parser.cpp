#include "timetable/timetable_parser.h"

namespace morvane {

namespace {

// The site's row start tag carries this attribute text, with one blank in front of it.
constexpr std::string_view kRowAttribute =
    " class=\"gridout\" onmouseout=\"this.className='gridout'\" onmouseover=\"this.className='gridhover'\"";
static_assert(kRowAttribute.size() == 95);

// The text after the first ">" (the whole cell without one), trimmed.
std::string CellText(std::string_view cell) {
  const std::size_t tag_end = cell.find('>');
  return TrimBlanks(tag_end == std::string_view::npos ? cell : cell.substr(tag_end + 1));
}

}  // namespace

std::optional<std::vector<TimetableRow>> ParseTimetableAnswer(std::string_view answer) {
  const int head_end = PosOf("</thead>", answer);
  if (head_end < 12) return std::nullopt;
  std::string_view rest = answer.substr(static_cast<std::size_t>(head_end) + 7);
  const int table_end = PosOf("</TABLE>", rest);
  std::string rows_text = TrimBlanks(table_end > 0 ? rest.substr(0, static_cast<std::size_t>(table_end) - 1)
                                                   : std::string_view());

  ReplaceEveryInPlace(rows_text, kRowAttribute, "");
  ReplaceEveryInPlace(rows_text, "</tr>", "");
  ReplaceEveryInPlace(rows_text, "</td>", "");
  ReplaceEveryInPlace(rows_text, "</TR>", "");
  ReplaceEveryInPlace(rows_text, "</TD>", "");
  ReplaceEveryInPlace(rows_text, "<TR>", "<tr>");
  ReplaceEveryInPlace(rows_text, "<TD>", "<td>");
  ReplaceEveryInPlace(rows_text, "</a>", "");
  ReplaceEveryInPlace(rows_text, "<tr>", ";");

  std::vector<TimetableRow> rows;
  TextSplitter pieces(rows_text, ';');
  std::string_view piece;
  if (!pieces.Next(piece)) return rows;  // no piece at all
  // The first piece stands before the first row start.
  while (pieces.Next(piece)) {
    std::string cells_text(piece);
    ReplaceEveryInPlace(cells_text, "<td>", ";");
    TimetableRow& row = rows.emplace_back();
    row.reserve(kTimetableColumnCount);
    TextSplitter cells(cells_text, ';');
    std::string_view cell;
    std::size_t index = 0;
    // Cells 1 to 8; cell 0 and any after cell 8 are not read.
    while (index <= kTimetableColumnCount && cells.Next(cell)) {
      if (index++ > 0) row.push_back(CellText(cell));
    }
    row.resize(kTimetableColumnCount);  // missing cells show empty
  }
  return rows;
}

std::string TimetablePathFor(std::string_view typed_code) {
  return "/lieche/checi.php?checi=" + PercentEncodeExceptUnreserved(TrimBlanks(typed_code));
}

const std::vector<std::string>& TimetableColumnCaptions() {
  static const std::vector<std::string> captions = [] {
    std::vector<std::string> list;
    for (const char* caption : {"车次", "站次", "站名", "到达时间", "开车时间", "停留", "运行时间", "里程"}) {
      list.push_back(AnsiFromUtf8(caption));
    }
    return list;
  }();
  return captions;
}

}  // namespace morvane
