#pragma once

// Sales-agency answers of the demo service: several agencies for every city of the province table.
// Pure and deterministic: the same city always gives the same agencies.

#include <optional>
#include <string>
#include <string_view>

#include "demo_service/form_fields.h"

namespace morvane::demo {

// The agency page (UTF-8) of a city of a province, both as the province table names them, the
// city also by the beginning of its name: a script that hands the agencies as XML to the grid.
// Nothing for a pair the table does not have.
std::optional<std::string> BuildAgencyPage(std::string_view province_utf8, std::string_view city_utf8);

// The service's answer to a decoded agency form: the page, or "no" for a malformed request or a
// province and city the table does not pair.
std::string AnswerAgencyForm(const FormFields& fields);

}  // namespace morvane::demo
