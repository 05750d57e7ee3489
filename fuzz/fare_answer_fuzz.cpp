#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "percent_decode.h"
#include "queries/fare_query.h"
#include "web/text_primitives.h"

namespace {

// The encoded train code may only hold unreserved bytes and "%XX" with upper-case hex, and must
// decode to the code itself: anything else could add or change form fields.
void CheckTrainCode(std::string_view code) {
  const std::string encoded = morvane::EncodeTrainCode(code);
  const std::optional<std::string> decoded = DecodeStrictPercent(encoded);
  if (!decoded || *decoded != code) __builtin_trap();

  const std::string body = morvane::BuildFareBody("12", "20", "%E5%8C%97", "%E4%B8%8A", code);
  if (body.find("&trainCode=" + encoded + "&trainCode_new_value=TRUE&") == std::string::npos) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string_view answer = morvane::TrimBlanksView(bytes);
  const std::optional<morvane::TStringArray> cells = morvane::ParseFareAnswer(answer);
  if (cells) {
    // Nothing is kept without a closing "<!".
    if (answer.find("<!") == std::string_view::npos) __builtin_trap();
    if (cells->size() != morvane::kFareCellCount) __builtin_trap();
    for (const std::string& cell : *cells) {
      if (cell.find('^') != std::string::npos || cell.find('"') != std::string::npos) __builtin_trap();
    }
    const std::string_view title = bytes.substr(0, bytes.size() % 7);
    const morvane::TStringArray row = morvane::FareRowOf(title, *cells);
    if (row.size() != morvane::kFareCellCount || row[0] != title || row[11] != row[3] || !row[12].empty()) {
      __builtin_trap();
    }
  }
  if (size <= 64) CheckTrainCode(bytes);
  return 0;
}
