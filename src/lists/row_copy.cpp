#include "lists/row_copy.h"

namespace morvane {

namespace {

void AppendLine(std::string& text, const std::vector<std::string>& cells, std::size_t column_count) {
  text += "\r\n";
  for (std::size_t column = 0; column < column_count; ++column) {
    if (column > 0) text += '\t';
    if (column < cells.size()) text += cells[column];
  }
}

}  // namespace

std::string BuildCopyText(std::string_view header, const std::vector<std::string>& captions,
                          std::size_t column_count, const std::vector<const TStringArray*>& rows) {
  std::string text = "\r\n";
  text += header;
  AppendLine(text, captions, column_count);
  for (const TStringArray* row : rows) AppendLine(text, *row, column_count);
  return text;
}

}  // namespace morvane
