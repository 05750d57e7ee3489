#include "query/table_output.h"

#include "web/text_primitives.h"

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

namespace {

void AppendJsonString(std::string& quoted, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  quoted += '"';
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
}

// Output goes out in pieces of about this size.
constexpr std::size_t kOutputBufferBytes = 64 * 1024;

}  // namespace

std::string JsonString(std::string_view text) {
  std::string quoted;
  AppendJsonString(quoted, text);
  return quoted;
}

TableWriter::TableWriter(const std::vector<std::string>& captions, OutputFormat format, std::ostream& out)
    : captions_(captions), format_(format), out_(out) {
  buffer_.reserve(kOutputBufferBytes + 4096);
  if (format_ == OutputFormat::kTsv) {
    for (std::size_t i = 0; i < captions_.size(); ++i) {
      if (i > 0) buffer_ += '\t';
      buffer_ += captions_[i];
    }
    buffer_ += '\n';
  }
}

TableWriter::~TableWriter() { Finish(); }

void TableWriter::AppendCell(std::string_view work_text) {
  if (format_ == OutputFormat::kTsv) {
    AppendUtf8FromAnsi(buffer_, work_text);
    return;
  }
  scratch_.clear();
  AppendUtf8FromAnsi(scratch_, work_text);
  AppendJsonString(buffer_, scratch_);
}

void TableWriter::Row(std::span<const std::string_view> work_cells) {
  if (format_ == OutputFormat::kJson) buffer_ += rows_ == 0 ? "[\n  {" : ",\n  {";
  for (std::size_t i = 0; i < captions_.size(); ++i) {
    const std::string_view cell = i < work_cells.size() ? work_cells[i] : std::string_view();
    if (format_ == OutputFormat::kTsv) {
      if (i > 0) buffer_ += '\t';
    } else {
      if (i > 0) buffer_ += ", ";
      AppendJsonString(buffer_, captions_[i]);
      buffer_ += ": ";
    }
    AppendCell(cell);
  }
  buffer_ += format_ == OutputFormat::kTsv ? "\n" : "}";
  ++rows_;
  FlushWhenFull();
}

void TableWriter::FlushWhenFull() {
  if (buffer_.size() < kOutputBufferBytes) return;
  out_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
  buffer_.clear();
}

void TableWriter::Finish() {
  if (finished_) return;
  finished_ = true;
  if (format_ == OutputFormat::kJson) buffer_ += rows_ == 0 ? "[]\n" : "\n]\n";
  out_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
  buffer_.clear();
}

}  // namespace morvane::cli
