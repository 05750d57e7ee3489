#include "queries/remaining_ticket_query.h"

namespace morvane {
namespace {

constexpr std::string_view kCaptionStartMarker = "innerHTML=";
constexpr std::string_view kCaptionEndMarker = "parent.mygrid.clearAll";
constexpr std::string_view kRowCall = "parent.mygrid.addRow";
constexpr std::string_view kCommentedRowCall = "//parent.mygrid.addRow";
constexpr std::string_view kScriptEnd = "</script>";

// The caption runs from one byte behind "innerHTML=" (the opening quote) to nine bytes short of
// "parent.mygrid.clearAll"; missing markers give whatever those offsets select.
std::string CutCaption(std::string_view answer) {
  const int start = PosOf(kCaptionStartMarker, answer);
  const int end = PosOf(kCaptionEndMarker, answer);
  return SubText(answer, start + 11, end - start - 20);
}

RemainingTicketRow CutRow(std::string_view piece) {
  std::string cells(piece);
  ReplaceEveryInPlace(cells, ",\"", ",");
  ReplaceEveryInPlace(cells, "\"", ",");
  RemainingTicketRow row = SplitText(cells, ',');
  for (std::size_t j = 0; j < row.size(); ++j) {
    std::string& cell = row[j];
    const std::size_t link = cell.find('^');
    if (link != std::string::npos) cell.resize(link);
    if (j + 1 == row.size()) ReplaceEveryInPlace(cell, ")", "");
  }
  // Short pieces are completed so every shown column and the train code have a cell.
  if (row.size() < kRemainingTicketCellCount) row.resize(kRemainingTicketCellCount);
  row[kTrainCodeCell] = TrainCodeOfCaption(row[kFirstShownCell]);
  return row;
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

RemainingTicketAnswer ParseRemainingTicketAnswer(std::string_view answer) {
  RemainingTicketAnswer result;
  result.Caption = CutCaption(answer);
  if (answer.size() < kMinimumRowAnswerLength) {
    static const std::string no_tickets_suffix = AnsiFromUtf8(",列车余票信息暂无");
    result.Caption += no_tickets_suffix;
    return result;
  }
  result.RowsParsed = true;

  // Everything in front of the first call goes, a "//" that comments it out included.
  const int first_call = PosOf(kRowCall, answer);
  std::string work(first_call == 0 ? answer : answer.substr(static_cast<std::size_t>(first_call) - 1));
  ReplaceEveryInPlace(work, kScriptEnd, "");
  ReplaceEveryInPlace(work, kCommentedRowCall, "noused");
  ReplaceEveryInPlace(work, kRowCall, "myused");

  TextSplitter pieces(work, ';');
  for (std::string_view piece; pieces.Next(piece);) {
    if (piece.substr(0, 2) != "my") continue;
    result.Rows.push_back(CutRow(piece));
  }
  return result;
}

std::string TrainCodeOfCaption(std::string_view caption) {
  const std::size_t open = caption.find('(');
  return open == std::string_view::npos ? std::string() : std::string(caption.substr(0, open));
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
