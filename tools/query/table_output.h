#pragma once

// Writes result rows as TSV (caption line, one line per row) or as CSV (RFC 4180: a header line,
// CR LF after each record). Texts are UTF-8. JSON has its own typed writer (json_output.h).

#include <optional>
#include <span>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "query/cli_options.h"

namespace morvane::cli {

using TextRow = std::vector<std::string>;

// "tsv", "csv" or "json"; nothing for any other text.
std::optional<OutputFormat> ParseOutputFormat(std::string_view text);

// A row shorter than captions is padded with empty cells; extra cells are left out. TSV or CSV
// (a JSON format writes CSV).
void WriteTable(const std::vector<std::string>& captions, const std::vector<TextRow>& rows,
                OutputFormat format, std::ostream& out);

// text as a CSV field: made terminal-safe as in TSV (blanks for tabs and line breaks, U+FFFD for
// the other controls), then in quotes, quotes doubled, when it holds a comma or a quote.
std::string CsvField(std::string_view text);

// The usage error of a --format that is none of the formats.
inline constexpr std::string_view kFormatChoices = "--format takes tsv, csv or json";

// UTF-8 text from a service as it may reach a terminal: a tab, line feed or carriage return
// becomes a blank, any other control character (C0, DEL, C1) U+FFFD, so that nothing a service
// sends can clear the screen, retitle the terminal or break a line of a table.
void AppendTerminalSafe(std::string& out, std::string_view utf8);
std::string TerminalSafe(std::string_view utf8);

// What a TableWriter's cells hold: working text (GBK), converted as it is written, or UTF-8.
enum class CellText { kWork, kUtf8 };

// The same table written a row at a time through one small buffer that is reused, for rows that
// are cut while the answer is read: no row is kept. Captions are UTF-8.
class TableWriter final {
 public:
  TableWriter(const std::vector<std::string>& captions, OutputFormat format, std::ostream& out,
              CellText cell_text = CellText::kWork);
  TableWriter(const TableWriter&) = delete;
  TableWriter& operator=(const TableWriter&) = delete;
  ~TableWriter();

  // A row shorter than the captions is padded with empty cells; extra cells are left out.
  void Row(std::span<const std::string_view> cells);
  // Ends the table and writes what is buffered; the destructor does it when not called.
  void Finish();

 private:
  void AppendCell(std::string_view cell);
  void AppendSafeLine(std::span<const std::string_view> cells);  // a TSV line of working text
  void FlushWhenFull();

  const std::vector<std::string>& captions_;
  OutputFormat format_;
  CellText cell_text_;
  std::ostream& out_;
  std::string buffer_;
  std::string scratch_;  // a cell before converting
  std::string line_;     // a tab-separated line before converting, in its first bytes
  std::size_t rows_ = 0;
  bool finished_ = false;
};

}  // namespace morvane::cli
