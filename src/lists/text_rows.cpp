/*
 * Stores the cells of all rows end to end in one string and finds them again through two arrays of
 * end offsets. Rows {"ab", "c"} and {"d"} give the text "abcd", cell ends 2, 3, 4 and row ends 2,
 * 3.
 */
#include "lists/text_rows.h"

#include <limits>
#include <stdexcept>

namespace morvane {

namespace {

constexpr std::size_t kMaxOffset = std::numeric_limits<std::uint32_t>::max();

}  // namespace

TextRows::TextRows(std::initializer_list<std::vector<std::string>> rows) {
  for (const std::vector<std::string>& row : rows) AddRow(row);
}

TextRows TextRows::Of(const std::vector<std::vector<std::string>>& rows) {
  TextRows table;
  for (const std::vector<std::string>& row : rows) table.AddRow(row);
  return table;
}

void TextRows::AddRow(std::span<const std::string_view> cells) {
  for (std::string_view cell : cells) AddCell(cell);
  EndRow();
}

void TextRows::AddRow(std::span<const std::string> cells) {
  for (const std::string& cell : cells) AddCell(cell);
  EndRow();
}

void TextRows::AddCell(std::string_view text) {
  // Offsets are four bytes; an answer is far below that, but a table never wraps around.
  if (text.size() > kMaxOffset - text_.size() || cell_ends_.size() >= kMaxOffset) {
    throw std::length_error("too much text for one list");
  }
  text_.append(text);
  cell_ends_.push_back(static_cast<std::uint32_t>(text_.size()));
}

// A row without cells repeats the previous end, so its count comes out as 0.
void TextRows::EndRow() { row_ends_.push_back(static_cast<std::uint32_t>(cell_ends_.size())); }

std::size_t TextRows::CellCount(std::size_t row) const {
  return row < RowCount() ? row_ends_[row] - FirstCell(row) : 0;
}

std::string_view TextRows::Cell(std::size_t row, std::size_t cell) const {
  if (cell >= CellCount(row)) return {};
  const std::size_t index = FirstCell(row) + cell;
  const std::size_t start = CellStart(index);
  // The view points into text_, so adding a row may invalidate it.
  return std::string_view(text_).substr(start, cell_ends_[index] - start);
}

}  // namespace morvane
