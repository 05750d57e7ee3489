/*
 * Feeds arbitrary bytes to the remaining-ticket parser and traps when its rows differ from those
 * of a second parse of the same trimmed text.
 */
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "../tests/support/step_by_step_ticket_parse.h"
#include "queries/remaining_ticket_query.h"
#include "web/text_primitives.h"

// Every row as the plain step-by-step parse cuts it, and never fewer than 18 cells.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view answer = morvane::TrimBlanksView(std::string_view(reinterpret_cast<const char*>(data), size));
  const morvane::RemainingTicketAnswer parsed = morvane::ParseRemainingTicketAnswer(answer);
  for (const morvane::RemainingTicketRow& row : parsed.Rows) {
    // Tested before the comparison, so a short row traps even when both parses agree on it.
    if (row.size() < morvane::kRemainingTicketCellCount) __builtin_trap();
  }
  if (parsed.Rows != morvane::step_by_step::Rows(answer)) __builtin_trap();
  return 0;
}
