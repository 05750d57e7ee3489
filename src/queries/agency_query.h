#pragma once

// The sales-agency query: province lookup, request body and answer cut. Texts are working text
// (GBK).

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "web/text_primitives.h"

namespace morvane {

// Name, address, opening hours, window count: the four columns of the agency list.
using AgencyRow = TStringArray;

// The cities of province table row k (0-based), as the city list offers them.
TStringArray CitiesOfProvince(std::size_t row);

// The province of the first table row whose city list contains city as a substring, trimmed;
// nothing for an empty city or one that no row contains.
std::optional<std::string> ProvinceOfCity(std::string_view city);

// The city of a station menu item: its caption up to its first blank, trimmed; empty when the
// caption holds no blank or begins with one.
std::string CityOfStationItem(std::string_view caption);

// The address filter of the query box: Edit1's text trimmed, empty when that is the placeholder.
std::string AgencyFilterOf(std::string_view edit_text);

std::string BuildAgencyBody(std::string_view province, std::string_view city);

// answer: trimmed, known not to be the refusal "no". The rows in answer order; with a filter,
// only rows whose whole address cell contains it.
std::vector<AgencyRow> ParseAgencyAnswer(std::string_view answer, std::string_view filter);

// The four cells of one row as views into the answer being scanned, valid during the call.
using AgencyCells = const std::array<std::string_view, 4>&;

// The same parse, done in the answer's own bytes (left in an unspecified state) and handing each
// row to on_row as it is cut: a huge answer costs no second copy. Returns the number of rows.
std::size_t ScanAgencyAnswer(std::string& answer, std::string_view filter,
                             const std::function<void(AgencyCells)>& on_row);

// "代售点 N个"
std::string AgencyCaption(std::size_t count);

const std::vector<std::string>& AgencyColumnCaptions();

}  // namespace morvane
