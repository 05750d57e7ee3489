#pragma once

// Writes result rows as TSV (caption line, one line per row) or as a JSON array of objects
// keyed by column caption. Texts are UTF-8.

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "query/cli_options.h"

namespace morvane::cli {

using TextRow = std::vector<std::string>;

// "tsv" or "json"; nothing for any other text.
std::optional<OutputFormat> ParseOutputFormat(std::string_view text);

// A row shorter than captions is padded with empty cells; extra cells are left out.
void WriteTable(const std::vector<std::string>& captions, const std::vector<TextRow>& rows,
                OutputFormat format, std::ostream& out);

// text as a JSON string literal, quotes included.
std::string JsonString(std::string_view text);

}  // namespace morvane::cli
