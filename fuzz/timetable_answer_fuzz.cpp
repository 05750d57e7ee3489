#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "../tests/support/step_by_step_timetable_parse.h"
#include "percent_decode.h"
#include "timetable/timetable_parser.h"
#include "web/text_primitives.h"

namespace {

constexpr std::string_view kPathStart = "/lieche/checi.php?checi=";

bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= 0x20; }

// The typed code goes into the URL as unreserved bytes and "%XX" only, and decodes to the trimmed
// code: nothing typed can end the query, add a field or break the request line.
void CheckPath(std::string_view typed) {
  const std::string path = morvane::TimetablePathFor(typed);
  if (!path.starts_with(kPathStart)) __builtin_trap();
  const std::optional<std::string> decoded = DecodeStrictPercent(std::string_view(path).substr(kPathStart.size()));
  if (!decoded || *decoded != morvane::TrimBlanksView(typed)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string_view answer = morvane::TrimBlanksView(bytes);
  const std::optional<std::vector<morvane::TimetableRow>> rows = morvane::ParseTimetableAnswer(answer);
  const int head_end = morvane::PosOf("</thead>", answer);
  if (rows.has_value() != (head_end >= 12)) __builtin_trap();
  if (rows) {
    // Without the upper-case table end nothing lies between the head and it.
    if (!rows->empty() && answer.find("</TABLE>") == std::string_view::npos) __builtin_trap();
    for (const morvane::TimetableRow& row : *rows) {
      if (row.size() != morvane::kTimetableColumnCount) __builtin_trap();
      for (const std::string& text : row) {
        if (text.empty()) continue;
        if (IsBlankOrControl(text.front()) || IsBlankOrControl(text.back())) __builtin_trap();
        // Cells are cut at ";", which the row and cell starts become.
        if (text.find(';') != std::string::npos) __builtin_trap();
      }
    }
  }
  // The one-walk cut gives the rows of the plain replacements one after another.
  if (rows != morvane::step_by_step::TimetableRows(answer)) __builtin_trap();
  if (size <= 64) CheckPath(bytes);
  return 0;
}
