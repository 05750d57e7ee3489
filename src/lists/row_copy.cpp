#include "lists/row_copy.h"

namespace morvane {

std::string BuildCopyText(std::string_view header, const std::vector<std::string>& captions,
                          std::size_t column_count, const TextRows& rows, const std::vector<std::size_t>& chosen) {
  std::string text = "\r\n";
  text += header;
  text += "\r\n";
  for (std::size_t column = 0; column < column_count; ++column) {
    if (column > 0) text += '\t';
    if (column < captions.size()) text += captions[column];
  }
  for (std::size_t row : chosen) {
    text += "\r\n";
    for (std::size_t column = 0; column < column_count; ++column) {
      if (column > 0) text += '\t';
      text += rows.Cell(row, column);
    }
  }
  return text;
}

}  // namespace morvane
