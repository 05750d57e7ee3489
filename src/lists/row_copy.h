#pragma once

// The clipboard text of a list's copy command. Working text.

#include <string>
#include <string_view>
#include <vector>

#include "lists/text_rows.h"

namespace morvane {

// CR LF, the header; CR LF and the captions of the first column_count columns joined by TAB; then
// for each chosen row, in the order given, CR LF and its first column_count cells joined by TAB (a
// missing cell is empty). Cells are written as they stand; no line break after the last line.
std::string BuildCopyText(std::string_view header, const std::vector<std::string>& captions,
                          std::size_t column_count, const TextRows& rows, const std::vector<std::size_t>& chosen);

}  // namespace morvane
