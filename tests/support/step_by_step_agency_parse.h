#pragma once

// The agency answer cut written plainly, one whole-text replacement after another on copies, as
// the answer's format describes it. The parser proper does the replacements in one walk where
// that gives the same text; tests and the fuzzer compare the two.

#include <string>
#include <string_view>
#include <vector>

#include "queries/agency_query.h"
#include "web/text_primitives.h"

namespace morvane::step_by_step {

inline std::vector<AgencyRow> AgencyRows(std::string_view answer, std::string_view filter) {
  const int xml_start = PosOf("<?xml", answer);
  const int xml_end = PosOf("\"xml\"", answer);
  std::string data = SubText(answer, xml_start == 0 ? 1 : xml_start, xml_end - xml_start + 6);
  const int parse_call = PosOf("parent.mygrid.parse", data);
  data = parse_call > 6 ? data.substr(0, static_cast<std::size_t>(parse_call) - 6) : std::string();
  data = ReplaceEvery(data, "<?xml version='1.0' ?>", "");
  data = ReplaceEvery(data, "<rows>", "");
  data = ReplaceEvery(data, "</cell>", ",");
  data = ReplaceEvery(data, "<cell>", "");
  data = ReplaceEvery(data, "</row>", ";");
  data = ReplaceEvery(data, "</rows>", ";");
  data = ReplaceEvery(data, "#12#", ";");
  data = ReplaceEvery(data, ",;", ";");
  data = ReplaceEvery(data, ";;;", ";");

  std::vector<AgencyRow> rows;
  for (const std::string& piece : SplitText(data, ';')) {
    const TStringArray cells = SplitText(piece, ',');
    if (cells.size() < 5) break;
    const std::string& address = cells[2];
    if (!filter.empty() && PosOf(filter, address) == 0) continue;
    const int link = PosOf("^", address);
    rows.push_back({cells[1], link > 10 ? SubText(address, 10, link - 10) : std::string(), cells[3], cells[4]});
  }
  return rows;
}

}  // namespace morvane::step_by_step
