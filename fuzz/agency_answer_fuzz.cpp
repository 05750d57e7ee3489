#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "../tests/support/step_by_step_agency_parse.h"
#include "queries/agency_query.h"
#include "web/text_primitives.h"

namespace {

// Province and city are percent-encoded whole, so the body keeps its own fields whatever they hold.
void CheckBody(std::string_view province, std::string_view city) {
  const std::string body = morvane::BuildAgencyBody(province, city);
  if (!body.starts_with("province=") || !body.ends_with("&country_new_value=true")) __builtin_trap();
  if (std::count(body.begin(), body.end(), '&') != 5 || std::count(body.begin(), body.end(), '=') != 6) {
    __builtin_trap();
  }
}

}  // namespace

// Input: one byte giving the filter length (mod 17), the filter, then the answer.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::size_t filter_size = std::min<std::size_t>(data[0] % 17, bytes.size());
  const std::string_view filter = bytes.substr(0, filter_size);
  const std::string_view answer = morvane::TrimBlanksView(bytes.substr(filter_size));

  const std::vector<morvane::AgencyRow> all = morvane::ParseAgencyAnswer(answer, {});
  const std::vector<morvane::AgencyRow> kept = morvane::ParseAgencyAnswer(answer, filter);
  for (const std::vector<morvane::AgencyRow>* rows : {&all, &kept}) {
    for (const morvane::AgencyRow& row : *rows) {
      if (row.size() != 4) __builtin_trap();
      if (row[1].find('^') != std::string::npos) __builtin_trap();
      for (const std::string& text : row) {
        if (text.find_first_of(",;") != std::string::npos) __builtin_trap();
      }
    }
  }
  // The filter only drops rows: what it keeps is the unfiltered list less some rows, in order.
  if (kept.size() > all.size()) __builtin_trap();
  std::size_t next = 0;
  for (const morvane::AgencyRow& row : kept) {
    while (next < all.size() && all[next] != row) ++next;
    if (next == all.size()) __builtin_trap();
    ++next;
  }
  if (filter.empty() && kept != all) __builtin_trap();
  // The one-walk cut gives the rows of the plain replacements one after another.
  if (kept != morvane::step_by_step::AgencyRows(answer, filter)) __builtin_trap();

  if (size <= 64) CheckBody(filter, bytes.substr(filter_size));
  return 0;
}
