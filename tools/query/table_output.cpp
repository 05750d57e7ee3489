#include "query/table_output.h"

// The same choice as the parsers' scan kernels: SSE2 where there is one, unless the build asks
// for the plain loops everywhere.
#if defined(__SSE2__) && !defined(MORVANE_PORTABLE_KERNELS)
#define MORVANE_SSE2_CONTROL_COUNT 1
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstring>

#include "web/ascii_case.h"
#include "web/text_primitives.h"

namespace morvane::cli {

std::optional<OutputFormat> ParseOutputFormat(std::string_view text) {
  if (text == "tsv") return OutputFormat::kTsv;
  if (text == "csv") return OutputFormat::kCsv;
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

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

// The bytes below 0x20 and DEL in text, sixteen at a time with SSE2: every line of a table is
// counted. Without SSE2 the byte loop at the end counts the whole text.
std::size_t CountControlBytes(std::string_view text) {
  std::size_t count = 0;
  std::size_t at = 0;
#if defined(MORVANE_SSE2_CONTROL_COUNT)
  const __m128i highest_control = _mm_set1_epi8(0x1F);
  const __m128i del = _mm_set1_epi8(0x7F);
  __m128i counts = _mm_setzero_si128();  // per byte lane, added up before a lane could overflow
  for (int blocks = 0; at + 16 <= text.size(); at += 16, ++blocks) {
    if (blocks == 255) {
      const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
      count += static_cast<std::size_t>(_mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4));
      counts = _mm_setzero_si128();
      blocks = 0;
    }
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
    const __m128i control =
        _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(bytes, highest_control), bytes), _mm_cmpeq_epi8(bytes, del));
    counts = _mm_sub_epi8(counts, control);  // a match is -1
  }
  const __m128i sums = _mm_sad_epu8(counts, _mm_setzero_si128());
  count += static_cast<std::size_t>(_mm_cvtsi128_si32(sums) + _mm_extract_epi16(sums, 4));
#endif
  for (; at < text.size(); ++at) count += IsAsciiControl(text[at]) ? 1 : 0;
  return count;
}

// A C1 control (U+0080 to U+009F) in UTF-8: 0xC2 and a byte from 0x80 to 0x9F.
bool IsC1At(std::string_view text, std::size_t i) {
  return static_cast<unsigned char>(text[i]) == 0xC2 && i + 1 < text.size() &&
         static_cast<unsigned char>(text[i + 1]) >= 0x80 && static_cast<unsigned char>(text[i + 1]) <= 0x9F;
}

// After the terminal's replacements a field holds no line break: only a comma or a quote makes
// it quoted.
void AppendCsvField(std::string& out, std::string_view text, std::string& scratch) {
  scratch.clear();
  AppendTerminalSafe(scratch, text);
  if (scratch.find_first_of(",\"") == std::string::npos) {
    out += scratch;
    return;
  }
  out += '"';
  for (const char c : scratch) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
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

void AppendTerminalSafe(std::string& out, std::string_view utf8) {
  std::size_t copied = 0;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    const bool c1 = IsC1At(utf8, i);
    if (!c1 && !IsAsciiControl(utf8[i])) continue;
    out.append(utf8.substr(copied, i - copied));
    if (byte == '\t' || byte == '\n' || byte == '\r') {
      out += ' ';
    } else {
      out += kReplacementCharacter;
    }
    if (c1) ++i;
    copied = i + 1;
  }
  out.append(utf8.substr(copied));
}

std::string TerminalSafe(std::string_view utf8) {
  std::string safe;
  AppendTerminalSafe(safe, utf8);
  return safe;
}

std::string CsvField(std::string_view text) {
  std::string field;
  std::string scratch;
  AppendCsvField(field, text, scratch);
  return field;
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
  } else {
    for (std::size_t i = 0; i < captions_.size(); ++i) {
      if (i > 0) buffer_ += ',';
      AppendCsvField(buffer_, captions_[i], line_);
    }
    buffer_ += "\r\n";
  }
}

TableWriter::~TableWriter() { Finish(); }

void TableWriter::AppendCell(std::string_view cell) {
  std::string_view utf8 = cell;
  if (cell_text_ == CellText::kWork && !IsPlain(cell)) {
    // TSV of working text does not get here: Row converts a tab-separated line whole.
    scratch_.clear();
    AppendUtf8FromAnsi(scratch_, cell);
    utf8 = scratch_;
  }
  switch (format_) {
    case OutputFormat::kTsv:
      AppendTerminalSafe(buffer_, utf8);
      break;
    case OutputFormat::kCsv:
    case OutputFormat::kJson:
      AppendCsvField(buffer_, utf8, line_);
      break;
  }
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
    const std::string_view line(line_.data(), static_cast<std::size_t>(write - line_.data()));
    // The line's own tabs and its end are its only control bytes, unless a cell holds some.
    if (CountControlBytes(line) == captions_.size()) {
      AppendUtf8FromAnsi(buffer_, line);
    } else {
      AppendSafeLine(cells.first(cell_count));
    }
    ++rows_;
    FlushWhenFull();
    return;
  }
  for (std::size_t i = 0; i < captions_.size(); ++i) {
    const std::string_view cell = i < cells.size() ? cells[i] : std::string_view();
    switch (format_) {
      case OutputFormat::kTsv:
        if (i > 0) buffer_ += '\t';
        break;
      case OutputFormat::kCsv:
      case OutputFormat::kJson:
        if (i > 0) buffer_ += ',';
        break;
    }
    AppendCell(cell);
  }
  buffer_ += format_ == OutputFormat::kTsv ? "\n" : "\r\n";
  ++rows_;
  FlushWhenFull();
}

void TableWriter::AppendSafeLine(std::span<const std::string_view> cells) {
  // Cell by cell, so that a tab or line break inside a cell cannot add a field or a line.
  for (std::size_t i = 0; i < captions_.size(); ++i) {
    if (i > 0) buffer_ += '\t';
    if (i >= cells.size()) continue;
    scratch_.clear();
    AppendUtf8FromAnsi(scratch_, cells[i]);
    AppendTerminalSafe(buffer_, scratch_);
  }
  buffer_ += '\n';
}

void TableWriter::FlushWhenFull() {
  if (buffer_.size() < kOutputBufferBytes) return;
  out_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
  buffer_.clear();
}

void TableWriter::Finish() {
  if (finished_) return;
  finished_ = true;
  out_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
  buffer_.clear();
}

}  // namespace morvane::cli
