#include <cstddef>
#include <cstdint>
#include <string_view>

#include "queries/remaining_ticket_query.h"
#include "web/text_primitives.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const morvane::RemainingTicketAnswer parsed = morvane::ParseRemainingTicketAnswer(morvane::TrimBlanksView(bytes));
  for (const morvane::RemainingTicketRow& row : parsed.Rows) {
    if (row.size() < morvane::kRemainingTicketCellCount) __builtin_trap();
  }
  return 0;
}
