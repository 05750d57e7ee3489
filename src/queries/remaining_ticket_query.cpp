// Checked against tests/support/step_by_step_ticket_parse.h by the tests and fuzz/remaining_ticket_answer_fuzz.cpp.
#include "queries/remaining_ticket_query.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "web/scan_kernels.h"

namespace morvane {
namespace {

constexpr std::string_view kCaptionStartMarker = "innerHTML=";
constexpr std::string_view kCaptionEndMarker = "parent.mygrid.clearAll";
constexpr std::string_view kRowCall = "parent.mygrid.addRow";
constexpr std::string_view kScriptEnd = "</script>";

// The caption runs from one byte behind "innerHTML=" (the opening quote) to nine bytes short of
// "parent.mygrid.clearAll"; missing markers give whatever those offsets select.
std::string CutCaption(std::string_view answer) {
  constexpr int kBehindQuote = static_cast<int>(kCaptionStartMarker.size()) + 1;
  constexpr int kShortOfEnd = 9;
  const int start = PosOf(kCaptionStartMarker, answer);
  const int end = PosOf(kCaptionEndMarker, answer);
  return SubText(answer, start + kBehindQuote, end - kShortOfEnd - (start + kBehindQuote));
}

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 0x20; }

// Cuts one row piece into cells, in its own bytes. The rules, as if applied in this order: every
// ',"' becomes ',' and every other '"' a ','; the text splits at ',', each cell after the first
// starting behind the blanks that follow its separator, and the last losing the blanks at the end
// once there was a separator; each cell ends in front of its first '^'; the last cell loses every
// ')'; short rows are completed to 18 cells, and cell 17 becomes the train code. ',', '"' and ')'
// are below 0x40, so never the trail byte of a character.
//
// What a separator's cell skips at its start (a '"' merged into the ',', blanks) is never a
// separator itself, so every separator ends a cell: the walk takes them from the bit words in
// order instead of looking for each next one from the cell's start.
void CutCells(char* data, std::size_t size, CellSeparatorMarks& marks, std::vector<std::string_view>& cells) {
  cells.clear();
  if (size > 0) {
    marks.Find(std::string_view(data, size));
    std::size_t begin = 0;
    std::size_t link = marks.NextLink(0);  // the first '^' at or after begin
    const auto add_cell = [&](std::size_t end) {
      if (link < begin) link = marks.NextLink(begin);
      cells.emplace_back(data + begin, std::min(end, link) - begin);
    };
    const std::vector<std::uint64_t>& words = marks.Separators();
    bool ended = false;  // only blanks follow the last separator
    for (std::size_t word = 0; word < words.size() && !ended; ++word) {
      for (std::uint64_t bits = words[word]; bits != 0; bits &= bits - 1) {
        const std::size_t at = word * kBlockBytes + static_cast<std::size_t>(std::countr_zero(bits));
        add_cell(at);
        std::size_t next = at + 1;
        // Blanks and '"' are the bytes up to '"'; behind most separators is neither.
        if (next < size && static_cast<unsigned char>(data[next]) <= '"') {
          if (data[at] == ',' && data[next] == '"') ++next;
          while (next < size && IsBlank(data[next])) ++next;
        }
        begin = next;
        if (next == size) {
          ended = true;
          break;
        }
      }
    }
    if (!ended) {
      std::size_t end = size;
      if (!cells.empty()) {
        while (end > begin && IsBlank(data[end - 1])) --end;
      }
      add_cell(end);
    }
  }
  if (!cells.empty()) {
    std::string_view& last = cells.back();
    char* const first = data + (last.data() - data);
    const char* const end = std::remove(first, first + last.size(), ')');
    last = std::string_view(first, static_cast<std::size_t>(end - first));
  }
  // Short pieces are completed so every shown column and the train code have a cell.
  if (cells.size() < kRemainingTicketCellCount) cells.resize(kRemainingTicketCellCount);
  const std::string_view caption = cells[kFirstShownCell];
  const std::size_t open = caption.find('(');
  cells[kTrainCodeCell] = open == std::string_view::npos ? std::string_view() : caption.substr(0, open);
}

// Replaces every "//parent.mygrid.addRow" by "noused", then every "parent.mygrid.addRow" that
// starts a character by "myused", in one walk: neither replacement can make or break a match of
// the other (the call cannot overlap itself, and "noused" holds neither '/' nor the call), and
// '/' is never a trail byte, so a commented call is exactly a call with "//" in front.
std::size_t MarkRowCalls(char* data, std::size_t size) {
  constexpr std::string_view kLive = "myused";
  constexpr std::string_view kCommented = "noused";
  std::size_t read = 0;
  std::size_t write = 0;
  const auto copy_up_to = [&](std::size_t end) {
    std::memmove(data + write, data + read, end - read);
    write += end - read;
  };
  ForEachOccurrence(std::string_view(data, size), kRowCall, [&](std::size_t match, bool starts_character) {
    if (match >= read + 2 && data[match - 1] == '/' && data[match - 2] == '/') {
      copy_up_to(match - 2);
      std::memcpy(data + write, kCommented.data(), kCommented.size());
      write += kCommented.size();
    } else if (starts_character) {
      copy_up_to(match);
      std::memcpy(data + write, kLive.data(), kLive.size());
      write += kLive.size();
    } else {
      return;
    }
    read = match + kRowCall.size();
  });
  if (read == 0) return size;
  copy_up_to(size);
  return write;
}

}  // namespace

std::string BuildRemainingTicketBody(std::string_view month, std::string_view day,
                                     std::string_view from_encoded, std::string_view to_encoded) {
  std::string body;
  body.reserve(400 + from_encoded.size() + to_encoded.size());
  body.append("lx=0&nmonth3=").append(month);
  body.append("&nmonth3_new_value=TRUE&nday3=").append(day);
  body.append("&nday3_new_value=FALSE");
  body.append("&startStation_ticketLeft=").append(from_encoded);
  body.append("&startStation_ticketLeft_new_value=TRUE&arriveStation_ticketLeft=").append(to_encoded);
  body.append("&arriveStation_ticketLeft_new_value=TRUE&trainCode=&trainCode_new_value=TRUE&rFlag=1");
  body.append(
      "&name_ckball=value_ckball&tFlagDC=DC&tFlagZ=Z&tFlagT=T&tFlagK=K&tFlagPK=PK&tFlagPKE=PKE&tFlagLK=LK");
  return body;
}

RemainingTicketScan ScanRemainingTicketAnswer(std::string& answer,
                                              const std::function<void(RemainingTicketCells)>& on_row) {
  RemainingTicketScan result;
  result.Caption = RemainingTicketCaption(answer);
  if (answer.size() < kMinimumRowAnswerLength) return result;
  result.RowsParsed = true;

  // Everything in front of the first call goes, a "//" that comments it out included.
  const std::size_t first_call = FindBytes(answer, kRowCall);
  const std::size_t work_begin = first_call == std::string::npos ? 0 : first_call;
  char* const work = answer.data() + work_begin;
  std::size_t work_size = answer.size() - work_begin;
  work_size = ReplaceEveryInRange(work, work_size, kScriptEnd, "");
  work_size = MarkRowCalls(work, work_size);

  std::vector<std::string_view> cells;
  cells.reserve(2 * kRemainingTicketCellCount);
  CellSeparatorMarks marks;
  TextSplitter pieces(std::string_view(work, work_size), ';');
  for (std::string_view piece; pieces.Next(piece);) {
    if (piece.substr(0, 2) != "my") continue;
    CutCells(work + (piece.data() - work), piece.size(), marks, cells);
    on_row(cells);
  }
  return result;
}

RemainingTicketAnswer ParseRemainingTicketAnswer(std::string_view answer) {
  std::string work(answer);
  RemainingTicketAnswer result;
  RemainingTicketScan scan = ScanRemainingTicketAnswer(work, [&result](RemainingTicketCells cells) {
    result.Rows.emplace_back(cells.begin(), cells.end());
  });
  result.Caption = std::move(scan.Caption);
  result.RowsParsed = scan.RowsParsed;
  return result;
}

std::string RemainingTicketCaption(std::string_view answer) {
  std::string caption = CutCaption(answer);
  if (answer.size() < kMinimumRowAnswerLength) {
    static const std::string no_tickets_suffix = AnsiFromUtf8(",列车余票信息暂无");
    caption += no_tickets_suffix;
  }
  return caption;
}

std::string TrainCodeOfCaption(std::string_view caption) {
  const std::size_t open = caption.find('(');
  return open == std::string_view::npos ? std::string() : std::string(caption.substr(0, open));
}

std::string TypedTrainCode(std::string_view typed) {
  std::string code(typed);
  for (std::size_t at = 0; at < code.size(); ++at) {
    const auto byte = static_cast<unsigned char>(code[at]);
    if (byte >= 0x81) {
      ++at;  // a lead byte: its trail byte may look like a letter
    } else if (byte >= 'a' && byte <= 'z') {
      code[at] = static_cast<char>(byte - 'a' + 'A');
    }
  }
  return code;
}

const std::vector<std::string>& RemainingTicketColumnCaptions() {
  static const std::vector<std::string> captions = [] {
    std::vector<std::string> list;
    for (const char* caption : {"车次", "发站", "到站", "发时", "到时", "历时", "硬座", "软座", "硬卧", "软卧",
                                "特等座", "一等座", "二等座", "高级软卧", "无座", ""}) {
      list.push_back(AnsiFromUtf8(caption));
    }
    return list;
  }();
  return captions;
}

}  // namespace morvane
