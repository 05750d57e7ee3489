#pragma once

// Request body and answer cut of the fare query. Texts are working text (GBK).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "web/text_primitives.h"

namespace morvane {

// Cells 0 to 12 of a fare answer are needed: cell 0 begins with "addRow", cells 3 to 12 are shown.
inline constexpr std::size_t kFareCellCount = 13;

// The train code comes from the service's own answer: it is percent-encoded byte by byte except
// the unreserved URL characters (A-Z a-z 0-9 - . _ ~), so that it cannot add or change form
// fields. Normal train codes go out unchanged.
std::string EncodeTrainCode(std::string_view train_code);

std::string BuildFareBody(std::string_view month, std::string_view day, std::string_view from_encoded,
                          std::string_view to_encoded, std::string_view train_code);

// answer: trimmed, known not to be the refusal "no". The cells 0 to 12 with their quotes turned
// into commas and cut at their first "^"; nothing when the kept text has fewer than 13 cells.
std::optional<TStringArray> ParseFareAnswer(std::string_view answer);

// The row of the fare list: the train title, cells 3 to 12, cell 5 again (no seat), and the
// hidden 13th column, empty.
TStringArray FareRowOf(std::string_view train_title, const TStringArray& cells);

// Column captions of the fare list (13 columns; the last, hidden one has none).
const std::vector<std::string>& FareColumnCaptions();

}  // namespace morvane
