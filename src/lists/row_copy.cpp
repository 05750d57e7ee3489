#include "lists/row_copy.h"

namespace morvane {

namespace {

// A tab or a line break never stands inside a cell of a copy. Working text's trail bytes are
// 0x40 and above, so these bytes are always characters of their own.
void AppendOnOneLine(std::string& text, std::string_view cell) {
  const std::size_t start = text.size();
  text += cell;
  for (std::size_t at = start; at < text.size(); ++at) {
    if (text[at] == '\t' || text[at] == '\n' || text[at] == '\r') text[at] = ' ';
  }
}

}  // namespace

std::string BuildCopyText(std::string_view header, const std::vector<std::string>& captions,
                          std::size_t column_count, const TextRows& rows, const std::vector<std::size_t>& chosen) {
  std::string text = "\r\n";
  AppendOnOneLine(text, header);
  text += "\r\n";
  for (std::size_t column = 0; column < column_count; ++column) {
    if (column > 0) text += '\t';
    if (column < captions.size()) text += captions[column];
  }
  for (std::size_t row : chosen) {
    text += "\r\n";
    for (std::size_t column = 0; column < column_count; ++column) {
      if (column > 0) text += '\t';
      AppendOnOneLine(text, rows.Cell(row, column));
    }
  }
  return text;
}

WideText ClipboardTextOf(std::string_view copy_text) {
  WideText wide = WideFromAnsi(copy_text);
  for (char16_t& unit : wide) {
    const bool c0 = unit < 0x20 && unit != u'\t' && unit != u'\n' && unit != u'\r';
    if (c0 || (unit >= 0x7F && unit <= 0x9F)) unit = u'\uFFFD';
  }
  return wide;
}

}  // namespace morvane
