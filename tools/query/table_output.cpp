#include "query/table_output.h"

namespace morvane::cli {

namespace {

std::string_view CellAt(const TextRow& row, std::size_t index) {
  return index < row.size() ? std::string_view(row[index]) : std::string_view{};
}

void WriteTsv(const std::vector<std::string>& captions, const std::vector<TextRow>& rows,
              std::ostream& out) {
  auto write_line = [&](auto cell_of) {
    for (std::size_t i = 0; i < captions.size(); ++i) {
      if (i > 0) out << '\t';
      out << cell_of(i);
    }
    out << '\n';
  };
  write_line([&](std::size_t i) { return std::string_view(captions[i]); });
  for (const TextRow& row : rows) write_line([&](std::size_t i) { return CellAt(row, i); });
}

void WriteJson(const std::vector<std::string>& captions, const std::vector<TextRow>& rows,
               std::ostream& out) {
  if (rows.empty()) {
    out << "[]\n";
    return;
  }
  out << "[\n";
  for (std::size_t r = 0; r < rows.size(); ++r) {
    out << "  {";
    for (std::size_t i = 0; i < captions.size(); ++i) {
      if (i > 0) out << ", ";
      out << JsonString(captions[i]) << ": " << JsonString(CellAt(rows[r], i));
    }
    out << (r + 1 < rows.size() ? "},\n" : "}\n");
  }
  out << "]\n";
}

}  // namespace

std::optional<OutputFormat> ParseOutputFormat(std::string_view text) {
  if (text == "tsv") return OutputFormat::kTsv;
  if (text == "json") return OutputFormat::kJson;
  return std::nullopt;
}

void WriteTable(const std::vector<std::string>& captions, const std::vector<TextRow>& rows,
                OutputFormat format, std::ostream& out) {
  if (format == OutputFormat::kJson) {
    WriteJson(captions, rows, out);
  } else {
    WriteTsv(captions, rows, out);
  }
}

std::string JsonString(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string quoted = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"': quoted += "\\\""; break;
      case '\\': quoted += "\\\\"; break;
      case '\n': quoted += "\\n"; break;
      case '\r': quoted += "\\r"; break;
      case '\t': quoted += "\\t"; break;
      default:
        if (byte < 0x20 || byte == 0x7F) {
          quoted += "\\u00";
          quoted += kHex[byte >> 4];
          quoted += kHex[byte & 0xF];
        } else {
          quoted += c;
        }
    }
  }
  quoted += '"';
  return quoted;
}

}  // namespace morvane::cli
