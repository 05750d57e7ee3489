#pragma once

// Rows of text cells kept in one block of bytes: a row costs its text and four bytes a cell, so
// that a list of a million rows takes about the size of the answer it came from.

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace morvane {

class TextRows {
 public:
  TextRows() = default;
  // Each row as the cells it holds.
  TextRows(std::initializer_list<std::vector<std::string>> rows);
  static TextRows Of(const std::vector<std::vector<std::string>>& rows);

  void AddRow(std::span<const std::string_view> cells);
  void AddRow(std::span<const std::string> cells);

  std::size_t RowCount() const { return row_ends_.size(); }
  bool Empty() const { return row_ends_.empty(); }
  std::size_t CellCount(std::size_t row) const;
  // The empty text for a cell the row does not have, and for a row past the end.
  std::string_view Cell(std::size_t row, std::size_t cell) const;

 private:
  std::size_t FirstCell(std::size_t row) const { return row == 0 ? 0 : row_ends_[row - 1]; }
  std::size_t CellStart(std::size_t cell) const { return cell == 0 ? 0 : cell_ends_[cell - 1]; }
  void AddCell(std::string_view text);
  void EndRow();

  std::string text_;
  std::vector<std::uint32_t> cell_ends_;  // past each cell's last byte in text_
  std::vector<std::uint32_t> row_ends_;   // past each row's last cell in cell_ends_
};

}  // namespace morvane
