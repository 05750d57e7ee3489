// The trains' direct JSON writer against the typed object, on any cells: the two must write the
// same bytes, and that must be one JSON object with no control character raw.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "query/json_output.h"
#include "query/typed_rows.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // Cells are cut at 0x1F; a row has at least 18.
  std::vector<std::string_view> cells;
  for (std::size_t end; (end = bytes.find('\x1F')) != std::string_view::npos; bytes.remove_prefix(end + 1)) {
    cells.push_back(bytes.substr(0, end));
  }
  cells.push_back(bytes);
  cells.resize(std::max<std::size_t>(cells.size(), morvane::kRemainingTicketCellCount));

  std::string typed;
  const morvane::TicketRow ticket = morvane::TicketRowOf(cells);
  morvane::cli::AppendJson(typed, morvane::cli::TicketJson(ticket));
  std::string direct;
  std::string scratch;
  morvane::cli::AppendTicketJson(direct, ticket, scratch);
  if (direct != typed) __builtin_trap();
  for (std::size_t i = 0; i < direct.size(); ++i) {
    const auto byte = static_cast<unsigned char>(direct[i]);
    if (byte < 0x20 || byte == 0x7F) __builtin_trap();
    if (byte == 0xC2 && i + 1 < direct.size() && static_cast<unsigned char>(direct[i + 1]) < 0xA0) __builtin_trap();
  }
  if (!nlohmann::json::parse(direct, nullptr, false).is_object()) __builtin_trap();
  return 0;
}
