#pragma once

// The clipboard text of a list's copy command. Working text, then the clipboard's UTF-16.

#include <string>
#include <string_view>
#include <vector>

#include "lists/text_rows.h"
#include "web/text_primitives.h"

namespace morvane {

// CR LF, the header; CR LF and the captions of the first column_count columns joined by TAB; then
// for each chosen row, in the order given, CR LF and its first column_count cells joined by TAB (a
// missing cell is empty); no line break after the last line. Cells are written as they stand,
// except that a TAB, LF or CR inside the header or a cell becomes a blank: a service's text can
// neither add a line nor move a cell to another column.
std::string BuildCopyText(std::string_view header, const std::vector<std::string>& captions,
                          std::size_t column_count, const TextRows& rows, const std::vector<std::size_t>& chosen);

// The copy text as the clipboard takes it: every control character other than the TAB, LF and CR
// that BuildCopyText leaves between cells and lines (the rest of C0, DEL, C1) becomes U+FFFD, so
// that nothing pasted into a terminal can end its bracketed paste or send it a command.
WideText ClipboardTextOf(std::string_view copy_text);

}  // namespace morvane
