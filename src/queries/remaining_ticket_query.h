#pragma once

// Request body and answer parser of the remaining-ticket query. Texts are working text (GBK).

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "web/text_primitives.h"

namespace morvane {

// Cells numbered from 0; after parsing a row always has at least 18 cells.
// Cell 2 is the row caption, cells 3..16 the visible columns, cell 17 the train code.
using RemainingTicketRow = TStringArray;

inline constexpr int kRemainingTicketCellCount = 18;
inline constexpr int kFirstShownCell = 2;
inline constexpr int kTrainCodeCell = 17;

// The column of the ticket list that shows a row's cell: the list's rows start at the caption.
constexpr int ShownColumnOf(int cell) { return cell - kFirstShownCell; }

struct RemainingTicketAnswer {
  std::string Caption;
  bool RowsParsed = false;
  std::vector<RemainingTicketRow> Rows;
};

// Answers shorter than this carry no trains.
inline constexpr std::size_t kMinimumRowAnswerLength = 700;

std::string BuildRemainingTicketBody(std::string_view month, std::string_view day,
                                     std::string_view from_encoded, std::string_view to_encoded);

// answer: trimmed, known not to be the refusal "no".
RemainingTicketAnswer ParseRemainingTicketAnswer(std::string_view answer);

// The cells of one row as views into the answer being scanned, valid during the call: at least 18,
// cell 17 the train code.
using RemainingTicketCells = std::span<const std::string_view>;

struct RemainingTicketScan {
  std::string Caption;
  bool RowsParsed = false;
};

// The same parse, done in the answer's own bytes (left in an unspecified state) and handing each
// row to on_row as it is cut, so that no row needs storing: a huge answer costs no second copy.
RemainingTicketScan ScanRemainingTicketAnswer(std::string& answer,
                                              const std::function<void(RemainingTicketCells)>& on_row);

// The caption the parse gives for answer, without cutting the rows.
std::string RemainingTicketCaption(std::string_view answer);

// The part of a row caption in front of its first "("; empty when the caption has no "(".
std::string TrainCodeOfCaption(std::string_view caption);

// A train code as a person typed it (working text): Latin letters in upper case, as the service
// writes codes ("g1" is G1); every other character as it is, the bytes of a GBK character too.
std::string TypedTrainCode(std::string_view typed);

// Column captions of the ticket list (16 columns; the last, hidden one has none).
const std::vector<std::string>& RemainingTicketColumnCaptions();
}  // namespace morvane
