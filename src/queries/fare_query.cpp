// No step-by-step reference: the cut is written plainly here; tests/queries/fare_query_test.cpp and
// fuzz/fare_answer_fuzz.cpp check its rules directly.
#include "queries/fare_query.h"

namespace morvane {

std::string EncodeTrainCode(std::string_view train_code) { return PercentEncodeExceptUnreserved(train_code); }

std::string BuildFareBody(std::string_view month, std::string_view day, std::string_view from_encoded,
                          std::string_view to_encoded, std::string_view train_code) {
  std::string body;
  body.reserve(400 + from_encoded.size() + to_encoded.size() + 3 * train_code.size());
  body.append("condition=&nmonth2=").append(month);
  body.append("&nmonth2_new_value=TRUE");
  body.append("&nday2=").append(day);
  body.append("&nday2_new_value=FALSE&startStation_ticketPrice=").append(from_encoded);
  body.append("&startStation_ticketPrice_new_value=TRUE&arriveStation_ticketPrice=").append(to_encoded);
  body.append("&arriveStation_ticketPrice_new_value=TRUE&trainCode=").append(EncodeTrainCode(train_code));
  body.append("&trainCode_new_value=TRUE");
  body.append("&rFlag=1&name_ckball=value_ckball&tFlagDC=DC&tFlagZ=Z&tFlagT=T&tFlagK=K&tFlagPK=PK&tFlagPKE=PKE&tFlagLK=LK");
  return body;
}

std::optional<TStringArray> ParseFareAnswer(std::string_view answer) {
  // From the first "addRow" (or the start) up to the first "<!"; no "<!" keeps nothing.
  const int row_call = PosOf("addRow", answer);
  if (row_call > 0) answer.remove_prefix(static_cast<std::size_t>(row_call) - 1);
  const int comment = PosOf("<!", answer);
  const std::string_view kept = comment > 0 ? answer.substr(0, static_cast<std::size_t>(comment) - 1) : std::string_view();

  // Only the first 13 cells are ever read; the pieces come one at a time, so a huge tail costs
  // one scan and no copies.
  TStringArray cells;
  cells.reserve(kFareCellCount);
  TextSplitter pieces(kept, ',');
  for (std::string_view piece; cells.size() < kFareCellCount && pieces.Next(piece);) {
    std::string cell(piece);
    ReplaceEveryInPlace(cell, "\"", ",");
    if (const std::size_t link = cell.find('^'); link != std::string::npos) cell.resize(link);
    cells.push_back(std::move(cell));
  }
  if (cells.size() < kFareCellCount) return std::nullopt;
  return cells;
}

TStringArray FareRowOf(std::string_view train_title, const TStringArray& cells) {
  TStringArray row;
  row.reserve(kFareCellCount);
  row.emplace_back(train_title);
  for (std::size_t cell = 3; cell <= 12; ++cell) row.push_back(cells[cell]);
  row.push_back(cells[5]);  // no seat costs what a hard seat does
  row.emplace_back();
  return row;
}

const std::vector<std::string>& FareColumnCaptions() {
  static const std::vector<std::string> captions = [] {
    std::vector<std::string> list;
    for (const char* caption : {"车次", "发站", "到站", "硬座", "软座", "硬卧上/中/下", "软卧上/下", "特等座", "一等座",
                                "二等座", "高软上/下", "无座", ""}) {
      list.push_back(AnsiFromUtf8(caption));
    }
    return list;
  }();
  return captions;
}

}  // namespace morvane
