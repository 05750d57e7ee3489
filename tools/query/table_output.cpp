#include "query/table_output.h"

#include <algorithm>
#include <cstring>

#include "web/text_primitives.h"

namespace morvane::cli {

std::optional<OutputFormat> ParseOutputFormat(std::string_view text) {
  if (text == "tsv") return OutputFormat::kTsv;
  if (text == "json") return OutputFormat::kJson;
  return std::nullopt;
}

void WriteTable(const std::vector<std::string>& captions, const std::vector<TextRow>& rows,
                OutputFormat format, std::ostream& out) {
  TableWriter writer(captions, format, out, CellText::kUtf8);
  std::vector<std::string_view> cells;
  for (const TextRow& row : rows) {
    cells.assign(row.begin(), row.end());
    writer.Row(cells);
  }
  writer.Finish();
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

// Plain text reads the same in working text and UTF-8. Most cells of a table (times, counts,
// "--") are plain, and copying them skips the conversion's set-up.
bool IsPlain(std::string_view cell) {
  for (const char c : cell) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

}  // namespace

std::string JsonString(std::string_view text) {
  std::string quoted;
  AppendJsonString(quoted, text);
  return quoted;
}

TableWriter::TableWriter(const std::vector<std::string>& captions, OutputFormat format, std::ostream& out,
                         CellText cell_text)
    : captions_(captions), format_(format), cell_text_(cell_text), out_(out) {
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

void TableWriter::AppendCell(std::string_view cell) {
  if (cell_text_ == CellText::kUtf8 || IsPlain(cell)) {
    if (format_ == OutputFormat::kTsv) {
      buffer_ += cell;
    } else {
      AppendJsonString(buffer_, cell);
    }
    return;
  }
  // Only JSON gets here with working text: Row converts a tab-separated line whole.
  scratch_.clear();
  AppendUtf8FromAnsi(scratch_, cell);
  AppendJsonString(buffer_, scratch_);
}

void TableWriter::Row(std::span<const std::string_view> cells) {
  if (format_ == OutputFormat::kTsv && cell_text_ == CellText::kWork) {
    // The whole line goes through one conversion: its set-up costs more than most cells. Tabs and
    // the line end are never the second byte of a character, so the line converts as its cells
    // would one by one. The line is laid out in a buffer sized once for it, not appended to.
    const std::size_t cell_count = std::min(cells.size(), captions_.size());
    std::size_t line_size = captions_.size() + 1;  // room for the tabs and the line end
    for (std::size_t i = 0; i < cell_count; ++i) line_size += cells[i].size();
    if (line_.size() < line_size) line_.resize(std::max(line_size, 2 * line_.size()));
    char* write = line_.data();
    for (std::size_t i = 0; i < captions_.size(); ++i) {
      if (i > 0) *write++ = '\t';
      if (i < cell_count && !cells[i].empty()) {  // an empty view may hold no pointer for memcpy
        std::memcpy(write, cells[i].data(), cells[i].size());
        write += cells[i].size();
      }
    }
    *write++ = '\n';
    AppendUtf8FromAnsi(buffer_, std::string_view(line_.data(), static_cast<std::size_t>(write - line_.data())));
    ++rows_;
    FlushWhenFull();
    return;
  }
  if (format_ == OutputFormat::kJson) buffer_ += rows_ == 0 ? "[\n  {" : ",\n  {";
  for (std::size_t i = 0; i < captions_.size(); ++i) {
    const std::string_view cell = i < cells.size() ? cells[i] : std::string_view();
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
