// Checked against tests/support/step_by_step_timetable_parse.h by the tests and fuzz/timetable_answer_fuzz.cpp.
#include "timetable/timetable_parser.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "web/scan_kernels.h"

namespace morvane {

namespace {

// The site's row start tag carries this attribute text, with one blank in front of it.
constexpr std::string_view kRowAttribute =
    " class=\"gridout\" onmouseout=\"this.className='gridout'\" onmouseover=\"this.className='gridhover'\"";

struct Replacement {
  std::string_view old_text;
  std::string_view new_text;
};

// What turns the table's rows into pieces cut by ';', one replacement after another in this order;
// each piece's cells are then cut at "<td>".
constexpr Replacement kTimetableReplacements[] = {
    {kRowAttribute, ""}, {"</tr>", ""},     {"</td>", ""}, {"</TR>", ""},  {"</TD>", ""},
    {"<TR>", "<tr>"},    {"<TD>", "<td>"}, {"</a>", ""},  {"<tr>", ";"}};
constexpr std::string_view kCellStart = "<td>";
// What a row start tag leaves in front of its attribute.
constexpr std::string_view kRowStartOpen = "<tr";
constexpr const Replacement& kRowAttributeRemoval = kTimetableReplacements[0];
constexpr const Replacement& kUpperCaseRowStart = kTimetableReplacements[5];
constexpr const Replacement& kUpperCaseCellStart = kTimetableReplacements[6];
constexpr const Replacement& kRowStart = kTimetableReplacements[8];
constexpr const Replacement& kCellEndRemoval = kTimetableReplacements[2];
static_assert(kRowAttributeRemoval.old_text == kRowAttribute && kUpperCaseRowStart.old_text == "<TR>" &&
              kUpperCaseCellStart.new_text == kCellStart && kRowStart.old_text == "<tr>" && kRowStart.new_text == ";" &&
              kCellEndRemoval.old_text == "</td>" && kCellEndRemoval.new_text.empty());
// Only these three write anything; the walk removes the others.
constexpr bool OnlyRowAndCellStartsWrite() {
  for (const Replacement& r : kTimetableReplacements) {
    const bool writes = &r == &kUpperCaseRowStart || &r == &kUpperCaseCellStart || &r == &kRowStart;
    if (r.new_text.empty() == writes) return false;
  }
  return true;
}
static_assert(OnlyRowAndCellStartsWrite());
static_assert(kRowStart.old_text.size() == kRowStartOpen.size() + 1 && kRowStart.old_text.starts_with(kRowStartOpen) &&
              kRowStart.old_text.back() == '>');

using Head = std::uint32_t;
// The walk tells a cell start by its head alone, and a cell end by its head and one byte more.
static_assert(kCellStart.size() == sizeof(Head) && kCellEndRemoval.old_text.size() == sizeof(Head) + 1);

// A tag's beginning (all of it but its last byte) holds no other '<', no blank and no '>', so a
// beginning that a removal joins to a tag stands between two neighbouring marks.
constexpr bool IsTag(std::string_view text) { return text.front() == '<'; }
constexpr bool BeginningHoldsNoMark(std::string_view tag) {
  for (std::size_t i = 1; i + 1 < tag.size(); ++i) {
    if (tag[i] == '<' || tag[i] == ' ' || tag[i] == '>') return false;
  }
  return true;
}
// The longest beginning of a tag: the farthest a joining pair of marks stands apart.
constexpr std::size_t LongestTagBeginning() {
  std::size_t longest = kCellStart.size() - 1;
  for (const Replacement& r : kTimetableReplacements) {
    if (IsTag(r.old_text)) longest = std::max(longest, r.old_text.size() - 1);
  }
  return longest;
}
constexpr bool TagBeginningsHoldNoMark() {
  for (const Replacement& r : kTimetableReplacements) {
    if (IsTag(r.old_text) && !BeginningHoldsNoMark(r.old_text)) return false;
  }
  return BeginningHoldsNoMark(kCellStart);
}
static_assert(TagBeginningsHoldNoMark());
constexpr std::size_t kJoinDistance = LongestTagBeginning();
static_assert(kJoinDistance >= 1 && kJoinDistance <= 8, "ForEachCloseMarkPair looks at most eight bytes ahead");

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 0x20; }

Head HeadOf(const char* data) {
  Head bytes;
  std::memcpy(&bytes, data, sizeof bytes);
  return bytes;
}

const LeadingTextIndex& ReplacedTexts() {
  static const LeadingTextIndex index = [] {
    std::array<std::string_view, std::size(kTimetableReplacements)> texts;
    for (std::size_t k = 0; k < texts.size(); ++k) texts[k] = kTimetableReplacements[k].old_text;
    return LeadingTextIndex(texts);
  }();
  return index;
}

const Replacement* ReplacementAt(const LeadingTextIndex& replaced, std::string_view text, std::size_t at) {
  const std::size_t k = replaced.At(text, at);
  return k == LeadingTextIndex::kNone ? nullptr : &kTimetableReplacements[k];
}

bool IsCellStartAt(std::string_view text, std::size_t at) {
  return text.size() - at >= sizeof(Head) && HeadOf(text.data() + at) == HeadOf(kCellStart.data());
}

// Whether a removal could join the text into a tag that a later replacement or the cell cut meets:
// a tag's beginning (shorter than the tag) right in front of a text that is removed. Read before
// any byte is changed; a join through several removals begins with such a pair too. One such join
// is the row start itself: "<tr", the row attribute, then ">", which the walk below takes whole.
bool RemovalMayJoinTag(std::string_view text) {
  const LeadingTextIndex& replaced = ReplacedTexts();
  bool may_join = false;
  // '>' ends every tag, so a whole tag in front of a removal ("</a></td>") joins nothing.
  ForEachCloseMarkPair(text, "< ", kJoinDistance, [&](std::size_t at, std::size_t next) {
    if (may_join || text[at] != '<' || text[next - 1] == '>') return;
    const Replacement* const removal = ReplacementAt(replaced, text, next);
    if (removal == nullptr || !removal->new_text.empty()) return;
    const std::string_view beginning = text.substr(at, next - at);
    if (beginning == kRowStartOpen && removal == &kRowAttributeRemoval && next + kRowAttribute.size() < text.size() &&
        text[next + kRowAttribute.size()] == '>') {
      return;
    }
    for (const Replacement& replacement : kTimetableReplacements) {
      const std::string_view tag = replacement.old_text;
      if (tag.front() == '<' && tag.size() > beginning.size() && tag.starts_with(beginning)) may_join = true;
    }
    if (kCellStart.size() > beginning.size() && kCellStart.starts_with(beginning)) may_join = true;
  });
  return may_join;
}

// The cell text behind the first ">" (the whole cell without one), without blanks at either end.
std::string_view CellText(std::string_view cell) {
  const std::size_t close = cell.find('>');
  std::size_t begin = close == std::string_view::npos ? 0 : close + 1;
  std::size_t end = cell.size();
  while (begin < end && IsBlank(cell[begin])) ++begin;
  while (end > begin && IsBlank(cell[end - 1])) --end;
  return cell.substr(begin, end - begin);
}

// The rows of the replaced text, followed while it is written: the piece behind the last ';', and
// where its first nine cell starts ("<td>") stand. A piece is a row when a ';' ends it, or, for the
// last, when more than blanks follow its ';' (the text in front of the first ';' is none); its
// cells 1 to 8 are the text between its cell starts, missing ones empty, each behind its first '>'
// and without blanks at either end. The blanks that a split at ';' and "<td>" drops in front of a
// piece or cell would go with that trim anyway.
template <typename OnRow>
class RowsAsWritten final {
 public:
  RowsAsWritten(const char* data, OnRow& on_row) : data_(data), on_row_(on_row) {}

  void CellStart(std::size_t at) {
    if (cell_starts_ < std::size(cell_start_)) cell_start_[cell_starts_++] = at;
  }

  void Semicolon(std::size_t at) {
    if (piece_open_) Emit(at);
    piece_open_ = true;
    piece_begin_ = at + 1;
    cell_starts_ = 0;
  }

  void TextEnd(std::size_t end) {
    if (!piece_open_) return;  // the text in front of the first ';' is no row
    while (end > piece_begin_ && IsBlank(data_[end - 1])) --end;
    if (end == piece_begin_) return;
    Emit(end);
  }

 private:
  void Emit(std::size_t end) {
    std::array<std::string_view, kTimetableColumnCount> cells{};
    for (std::size_t k = 0; k < cell_starts_ && k < cells.size(); ++k) {
      const std::size_t begin = cell_start_[k] + kCellStart.size();
      const std::size_t cell_end = k + 1 < cell_starts_ ? cell_start_[k + 1] : end;
      cells[k] = CellText(std::string_view(data_ + begin, cell_end - begin));
    }
    on_row_(cells);
  }

  const char* data_;
  OnRow& on_row_;
  bool piece_open_ = false;
  std::size_t piece_begin_ = 0;
  std::size_t cell_start_[kTimetableColumnCount + 1];
  std::size_t cell_starts_ = 0;
};

// Does all the replacements above in one walk of the text's own bytes, for a text where no
// removal can join a tag (above), and cuts the rows as it writes (RowsAsWritten).
//
// Why one walk then gives the same text: the tags begin with '<' and hold no other, none begins
// another, and the row attribute holds no '<' and does not overlap itself, so the texts that the
// replacements meet never overlap, and each replacement meets what the walk meets. "<TR>" becomes
// "<tr>" and then ";", and "<TD>" the cell start; neither can join anything, as no tag holds '<'
// but at its beginning. The cell starts of the replaced text are then exactly the "<td>" and
// "<TD>" of the text. '<', ' ' and ';' are below 0x40, never the trail byte of a character.
template <typename OnRow>
void ReplaceAndCutInOneWalk(char* data, std::size_t size, OnRow& on_row) {
  const std::string_view text(data, size);
  const LeadingTextIndex& replaced = ReplacedTexts();
  RowsAsWritten<OnRow> rows(data, on_row);
  ByteMarks marks(text, "< ;");
  std::size_t write = 0;
  const auto put = [&](std::string_view bytes) {
    std::memcpy(data + write, bytes.data(), bytes.size());
    write += bytes.size();
  };
  const std::size_t read = marks.TakeInOrder([&](std::size_t from, std::size_t at) -> std::size_t {
    MoveDown(data + write, data + from, at - from);
    write += at - from;
    // The table's most frequent tags, a cell's start (kept) and end (removed), without the look-up.
    if (size - at >= kCellEndRemoval.old_text.size()) {
      const Head head = HeadOf(data + at);
      if (head == HeadOf(kCellStart.data())) {
        rows.CellStart(write);
        put(kCellStart);
        return at + kCellStart.size();
      }
      if (head == HeadOf(kCellEndRemoval.old_text.data()) && data[at + sizeof(Head)] == kCellEndRemoval.old_text.back()) {
        return at + kCellEndRemoval.old_text.size();
      }
    }
    const Replacement* const replacement = ReplacementAt(replaced, text, at);
    if (replacement == nullptr) {
      if (text[at] == ';') rows.Semicolon(write);
      if (IsCellStartAt(text, at)) rows.CellStart(write);
      data[write++] = data[at];
      return at + 1;
    }
    const std::size_t after = at + replacement->old_text.size();
    if (replacement == &kRowAttributeRemoval) {
      // "<tr", the attribute, ">": the row start that its removal leaves.
      const std::size_t open = write - std::min(write, kRowStartOpen.size());
      if (write - open == kRowStartOpen.size() && std::string_view(data + open, kRowStartOpen.size()) == kRowStartOpen &&
          after < size && text[after] == kRowStart.old_text.back()) {
        rows.Semicolon(open);
        write = open;
        put(kRowStart.new_text);
        return after + 1;
      }
    } else if (replacement == &kRowStart || replacement == &kUpperCaseRowStart) {
      rows.Semicolon(write);  // "<tr>", and "<TR>", which becomes "<tr>"
      put(";");
    } else if (replacement == &kUpperCaseCellStart) {
      rows.CellStart(write);
      put(kCellStart);
    }  // the others are removed
    return after;
  });
  MoveDown(data + write, data + read, size - read);
  write += size - read;
  rows.TextEnd(write);
}

// The rows of a text whose replacements are already done (when the walk could not do them): its
// ';' and "<td>" fed to the same row cut as the walk's.
template <typename OnRow>
void CutRows(std::string_view text, OnRow& on_row) {
  RowsAsWritten<OnRow> rows(text.data(), on_row);
  ByteMarks marks(text, ";<");
  for (std::size_t at = marks.Next(0); at < text.size(); at = marks.Next(at + 1)) {
    if (text[at] == ';') {
      rows.Semicolon(at);
    } else if (IsCellStartAt(text, at)) {
      rows.CellStart(at);
    }
  }
  rows.TextEnd(text.size());
}

}  // namespace

bool ScanTimetableAnswer(std::string& answer, const std::function<void(TimetableCells)>& on_row) {
  const int head_end = PosOf("</thead>", answer);
  if (head_end < 12) return false;
  const std::string_view rest = std::string_view(answer).substr(static_cast<std::size_t>(head_end) + 7);
  const int table_end = PosOf("</TABLE>", rest);
  // A view into the answer even when empty, so that its place in the answer is defined.
  const std::string_view rows = TrimBlanksView(rest.substr(0, table_end > 0 ? static_cast<std::size_t>(table_end) - 1 : 0));
  char* const data = answer.data() + (rows.data() - answer.data());
  if (!RemovalMayJoinTag(rows)) {
    ReplaceAndCutInOneWalk(data, rows.size(), on_row);
    return true;
  }
  std::string replaced(rows);
  for (const Replacement& replacement : kTimetableReplacements) {
    ReplaceEveryInPlace(replaced, replacement.old_text, replacement.new_text);
  }
  CutRows(replaced, on_row);
  return true;
}

std::optional<std::vector<TimetableRow>> ParseTimetableAnswer(std::string_view answer) {
  std::string work(answer);
  std::vector<TimetableRow> rows;
  if (!ScanTimetableAnswer(work, [&rows](TimetableCells cells) { rows.emplace_back(cells.begin(), cells.end()); })) {
    return std::nullopt;
  }
  return rows;
}

std::string TimetablePathFor(std::string_view typed_code) {
  return "/lieche/checi.php?checi=" + PercentEncodeExceptUnreserved(TrimBlanks(typed_code));
}

const std::vector<std::string>& TimetableColumnCaptions() {
  static const std::vector<std::string> captions = [] {
    std::vector<std::string> list;
    for (const char* caption : {"车次", "站次", "站名", "到达时间", "开车时间", "停留", "运行时间", "里程"}) {
      list.push_back(AnsiFromUtf8(caption));
    }
    return list;
  }();
  return captions;
}

}  // namespace morvane
