// Checked against tests/support/step_by_step_agency_parse.h by the tests and fuzz/agency_answer_fuzz.cpp.
#include "queries/agency_query.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

#include "queries/province_table.h"
#include "web/scan_kernels.h"

namespace morvane {

TStringArray CitiesOfProvince(std::size_t row) {
  const auto& table = ProvinceTable();
  return row < table.size() ? SplitText(table[row].Cities, ',') : TStringArray();
}

std::optional<std::string> ProvinceOfCity(std::string_view city) {
  if (city.empty()) return std::nullopt;
  for (const ProvinceRow& row : ProvinceTable()) {
    if (PosOf(city, row.Cities) > 0) return TrimBlanks(row.Province);
  }
  return std::nullopt;
}

std::string CityOfStationItem(std::string_view caption) {
  // Up to and including the first blank, then trimmed: the text in front of that blank.
  return TrimBlanks(SubText(caption, 1, PosOf(" ", caption)));
}

std::string AgencyFilterOf(std::string_view edit_text) {
  static const std::string placeholder = AnsiFromUtf8("地址中包含");
  std::string filter = TrimBlanks(edit_text);
  if (filter == placeholder) filter.clear();
  return filter;
}

std::string BuildAgencyBody(std::string_view province, std::string_view city) {
  // "==请选择==" as UTF-8, every byte percent-encoded.
  static constexpr std::string_view kCountry = "%3D%3D%E8%AF%B7%E9%80%89%E6%8B%A9%3D%3D";
  std::string body = "province=";
  body += EncodeQueryValue(province);
  body += "&province_new_value=false&city=";
  body += EncodeQueryValue(city);
  body += "&city_new_value=false&country=";
  body += kCountry;
  body += "&country_new_value=true";
  return body;
}

namespace {

struct Replacement {
  std::string_view old_text;
  std::string_view new_text;
};

// What turns the answer's XML into rows cut by ';' and cells cut by ',', one replacement after
// another in this order.
constexpr Replacement kAgencyReplacements[] = {
    {"<?xml version='1.0' ?>", ""}, {"<rows>", ""}, {"</cell>", ","}, {"<cell>", ""}, {"</row>", ";"},
    {"</rows>", ";"},               {"#12#", ";"},  {",;", ";"},      {";;;", ";"}};

constexpr bool IsMarkerHead(char c) { return c == '<' || c == '#'; }

// The markers lead the list; the replacements behind them only merge separators.
constexpr std::size_t CountMarkers() {
  std::size_t count = 0;
  while (count < std::size(kAgencyReplacements) && IsMarkerHead(kAgencyReplacements[count].old_text.front())) ++count;
  return count;
}
constexpr std::size_t kMarkerCount = CountMarkers();

constexpr bool OnlySeparatorsBehindTheMarkers() {
  for (std::size_t k = kMarkerCount; k < std::size(kAgencyReplacements); ++k) {
    for (const char c : kAgencyReplacements[k].old_text) {
      if (c != ',' && c != ';') return false;
    }
  }
  return true;
}
static_assert(OnlySeparatorsBehindTheMarkers());

// A marker's beginning (all of it but its last byte) holds no '<' or '#' behind its first byte, so
// a beginning that a removal joins to a marker stands between two neighbouring marks.
constexpr bool BeginningsHoldOneMarkerHead() {
  for (std::size_t k = 0; k < kMarkerCount; ++k) {
    const std::string_view marker = kAgencyReplacements[k].old_text;
    for (std::size_t i = 1; i + 1 < marker.size(); ++i) {
      if (IsMarkerHead(marker[i])) return false;
    }
  }
  return true;
}
static_assert(BeginningsHoldOneMarkerHead());

// The longest beginning of a marker that a later replacement meets (the first replacement comes
// before any removal): the farthest a joining pair of marks stands apart.
constexpr std::size_t LongestJoinableBeginning() {
  std::size_t longest = 0;
  for (std::size_t k = 1; k < kMarkerCount; ++k) longest = std::max(longest, kAgencyReplacements[k].old_text.size() - 1);
  return longest;
}
constexpr std::size_t kJoinDistance = LongestJoinableBeginning();
static_assert(kJoinDistance >= 1 && kJoinDistance <= 8, "ForEachCloseMarkPair looks at most eight bytes ahead");
constexpr std::string_view kCellEnd = kAgencyReplacements[2].old_text;
constexpr std::string_view kCellStart = kAgencyReplacements[3].old_text;
static_assert(kCellEnd == "</cell>" && kAgencyReplacements[2].new_text == "," && kCellStart == "<cell>" &&
              kAgencyReplacements[3].new_text.empty());

const LeadingTextIndex& MarkerTexts() {
  static const LeadingTextIndex index = [] {
    std::array<std::string_view, kMarkerCount> texts;
    for (std::size_t k = 0; k < kMarkerCount; ++k) texts[k] = kAgencyReplacements[k].old_text;
    return LeadingTextIndex(texts);
  }();
  return index;
}

// Whether a removal could join the text into a marker that a later replacement meets: that is, a
// marker's beginning (shorter than the marker) stands right in front of a marker that is removed.
// Read before any byte is changed; a join through several removals begins with such a pair too.
bool RemovalMayJoinMarker(std::string_view text) {
  bool may_join = false;
  ForEachCloseMarkPair(text, "<#", kJoinDistance, [&](std::size_t at, std::size_t next) {
    if (may_join || text[next] != '<') return;
    const std::string_view beginning = text.substr(at, next - at);
    const std::string_view rest = text.substr(next);
    bool removed = false;
    for (std::size_t k = 0; k < kMarkerCount; ++k) {
      const Replacement& replacement = kAgencyReplacements[k];
      if (replacement.new_text.empty() && rest.starts_with(replacement.old_text)) removed = true;
    }
    if (!removed) return;
    for (std::size_t k = 1; k < kMarkerCount; ++k) {
      const std::string_view marker = kAgencyReplacements[k].old_text;
      if (marker.size() > beginning.size() && marker.starts_with(beginning)) may_join = true;
    }
  });
  return may_join;
}

// Does all the replacements above in one walk of the text's own bytes, for a text where no
// removal can join a marker (above).
//
// Why one walk then gives the same text: every marker begins with '<' or '#' and holds neither
// again ("#12#" only at its end, where the walk and the replacement both take the leftmost
// "#12#"), and none begins another, so the markers of the text never overlap and each replacement
// meets the markers that the walk meets. The two last replacements act on the walk's output, as
// it is written: a ',' is dropped when a ';' follows it, and a run of n ';' keeps n / 3 + n % 3.
// '<', '#', ',' and ';' are below 0x40, never the trail byte of a character, so every match is one
// that the character-aware replacements take too.
class AgencyTextWalk final {
 public:
  AgencyTextWalk(char* data, std::size_t size) : data_(data), size_(size) {}

  // The size of the text that the replacements leave in data.
  std::size_t Run() {
    const std::string_view text(data_, size_);
    ByteMarks marks(text, "<#,;");
    const std::size_t read =
        marks.TakeInOrder([&](std::size_t from, std::size_t at) { return TakeMark(text, from, at); });
    Copy(read, size_);
    WriteSeparators();
    return write_;
  }

 private:
  // Copies the text from read to the mark at at, takes the mark; returns where the reading goes on.
  std::size_t TakeMark(std::string_view text, std::size_t read, std::size_t at) {
    Copy(read, at);
    if (text[at] == ',' || text[at] == ';') return Separators(text, at);
    // The answer's most frequent markers, a cell's end and start, without the look-up.
    if (text.size() - at >= kCellEnd.size()) {
      if (std::memcmp(text.data() + at, kCellEnd.data(), kCellEnd.size()) == 0) {
        Comma();
        return at + kCellEnd.size();
      }
      if (std::memcmp(text.data() + at, kCellStart.data(), kCellStart.size()) == 0) return at + kCellStart.size();
    }
    const Replacement* const marker = MarkerAt(text, at);
    if (marker == nullptr) {
      Copy(at, at + 1);
      return at + 1;
    }
    if (marker->new_text == ",") {
      Comma();
    } else if (marker->new_text == ";") {
      Semicolon();
    }
    return at + marker->old_text.size();
  }

  static const Replacement* MarkerAt(std::string_view text, std::size_t at) {
    const std::size_t k = MarkerTexts().At(text, at);
    return k == LeadingTextIndex::kNone ? nullptr : &kAgencyReplacements[k];
  }

  // The run of ',' and ';' that starts at at, taken whole (a long run costs no search per byte);
  // returns where it ends.
  std::size_t Separators(std::string_view text, std::size_t at) {
    for (; at < text.size(); ++at) {
      if (text[at] == ';') {
        Semicolon();
      } else if (text[at] == ',') {
        if (comma_waiting_) {
          WriteSeparators();
          // Every ',' but the run's last is followed by another ',' and stays.
          const std::size_t end = EndOfRun(text, at + 1, ',') - 1;
          std::memset(data_ + write_, ',', end - at);
          write_ += end - at;
          at = end;
        }
        Comma();
      } else {
        break;
      }
    }
    return at;
  }

  void Copy(std::size_t begin, std::size_t end) {
    if (begin == end) return;
    WriteSeparators();
    MoveDown(data_ + write_, data_ + begin, end - begin);
    write_ += end - begin;
  }

  void Comma() {
    // A waiting ',' is followed by this one, not by ';': it stays. Without one, the ';' run read
    // so far waits too, as a ';' after this ',' would join it.
    if (comma_waiting_) WriteSeparators();
    comma_waiting_ = true;
  }

  void Semicolon() {
    comma_waiting_ = false;  // ",;" becomes ";"
    ++semicolons_;
  }

  // Every separator is written in place of at least one byte already read, so writing never
  // overtakes reading.
  void WriteSeparators() {
    const std::size_t kept = semicolons_ / 3 + semicolons_ % 3;
    std::memset(data_ + write_, ';', kept);
    write_ += kept;
    semicolons_ = 0;
    if (comma_waiting_) data_[write_++] = ',';
    comma_waiting_ = false;
  }

  char* const data_;
  const std::size_t size_;
  std::size_t write_ = 0;
  std::size_t semicolons_ = 0;  // read but not yet written, in front of a waiting ','
  bool comma_waiting_ = false;
};

// The part of the answer that holds the rows: from "<?xml" (or the start) to the byte behind the
// closing quote of "xml", less the five bytes in front of "parent.mygrid.parse" and all from there.
// Always a view into answer, an empty one included, so that its place in the answer is defined.
std::string_view AgencyXmlOf(std::string_view answer) {
  constexpr std::string_view kXmlEnd = "\"xml\"";
  constexpr int kBytesInFrontOfParse = 5;
  const int xml_start = PosOf("<?xml", answer);
  const int xml_end = PosOf(kXmlEnd, answer);
  const int count = xml_end - xml_start + static_cast<int>(kXmlEnd.size()) + 1;
  const std::size_t begin = xml_start == 0 ? 0 : static_cast<std::size_t>(xml_start) - 1;
  if (count <= 0 || begin >= answer.size()) return answer.substr(0, 0);
  const std::string_view xml = answer.substr(begin, static_cast<std::size_t>(count));
  const int parse_call = PosOf("parent.mygrid.parse", xml);
  const int kept = parse_call - 1 - kBytesInFrontOfParse;
  return xml.substr(0, kept > 0 ? static_cast<std::size_t>(kept) : 0);
}

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 0x20; }

// Splits text into pieces at ';' and each piece into cells at ',', as SplitText does both (a
// piece or cell behind a separator starts behind the blanks that follow it, the rest of the text
// or piece loses the blanks at its end once a separator was met, and a rest that is empty after
// that gives nothing more), in one walk over both separators. Hands on_row the first five cells of
// each piece, up to the first piece that has fewer: that piece ends the list.
template <typename OnRow>
void ForEachRowPiece(std::string_view text, OnRow on_row) {
  ByteMarks separators(text, ",;");
  std::size_t end = text.size();  // of the text's rest
  std::size_t begin = 0;
  while (begin < end) {
    std::array<std::string_view, 5> cells;
    std::size_t found = 0;
    std::size_t cell_begin = begin;
    std::size_t at = std::min(separators.Next(begin), end);
    for (; at < end && text[at] == ','; at = std::min(separators.Next(at + 1), end)) {
      cells[found++] = text.substr(cell_begin, at - cell_begin);
      if (found == cells.size()) {
        // The piece's other cells are not read: on to its end.
        at = std::min(text.find(';', at), end);
        break;
      }
      cell_begin = at + 1;
      while (cell_begin < end && IsBlank(text[cell_begin])) ++cell_begin;
    }
    // The piece ends at at; its last cell, when there is still room for one.
    if (found < cells.size()) {
      std::size_t cell_end = at;
      if (found > 0) {
        while (cell_end > cell_begin && IsBlank(text[cell_end - 1])) --cell_end;
      }
      if (cell_end > cell_begin || (found == 0 && at > begin)) {
        cells[found++] = text.substr(cell_begin, cell_end - cell_begin);
      }
    }
    if (found < cells.size()) return;
    on_row(cells);
    if (at == end) return;
    if (end == text.size()) {
      while (end > at && IsBlank(text[end - 1])) --end;
    }
    begin = at + 1;
    while (begin < end && IsBlank(text[begin])) ++begin;
  }
}

}  // namespace

std::size_t ScanAgencyAnswer(std::string& answer, std::string_view filter,
                             const std::function<void(AgencyCells)>& on_row) {
  const std::string_view xml = AgencyXmlOf(answer);
  char* const data = answer.data() + (xml.data() - answer.data());
  std::string replaced_one_after_another;
  std::string_view text;
  if (!RemovalMayJoinMarker(xml)) {
    text = std::string_view(data, AgencyTextWalk(data, xml.size()).Run());
  } else {
    replaced_one_after_another = xml;
    for (const Replacement& replacement : kAgencyReplacements) {
      ReplaceEveryInPlace(replaced_one_after_another, replacement.old_text, replacement.new_text);
    }
    text = replaced_one_after_another;
  }

  std::size_t count = 0;
  ForEachRowPiece(text, [&](const std::array<std::string_view, 5>& cells) {
    const std::string_view address_cell = cells[2];
    if (!filter.empty() && PosOf(filter, address_cell) == 0) return;
    // The address runs from the 10th byte to the one before the first "^".
    const std::size_t link = address_cell.find('^');
    const std::string_view address =
        link != std::string_view::npos && link > 9 ? address_cell.substr(9, link - 9) : std::string_view();
    on_row(AgencyCells{cells[1], address, cells[3], cells[4]});
    ++count;
  });
  return count;
}

std::vector<AgencyRow> ParseAgencyAnswer(std::string_view answer, std::string_view filter) {
  std::string work(answer);
  std::vector<AgencyRow> rows;
  ScanAgencyAnswer(work, filter, [&rows](AgencyCells cells) { rows.emplace_back(cells.begin(), cells.end()); });
  return rows;
}

std::string AgencyCaption(std::size_t count) {
  static const std::string prefix = AnsiFromUtf8("代售点 ");
  static const std::string suffix = AnsiFromUtf8("个");
  return prefix + std::to_string(count) + suffix;
}

const std::vector<std::string>& AgencyColumnCaptions() {
  static const std::vector<std::string> captions = [] {
    std::vector<std::string> list;
    for (const char* caption : {"代售点名称", "地址", "营业时间", "窗口数量"}) list.push_back(AnsiFromUtf8(caption));
    return list;
  }();
  return captions;
}

}  // namespace morvane
