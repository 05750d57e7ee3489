#pragma once

// Generated fare answers of the demo service, for the trains its remaining-ticket answers list.
// Pure and deterministic: the same request always gives the same page.

#include <optional>
#include <string>
#include <string_view>

#include "demo_service/form_fields.h"

namespace morvane::demo {

// The fare page (UTF-8) of a train on the remaining-ticket page of two known stations, for a month
// (1-12) and day (1-31): one grid row with the stations and the price of every class, "--" for the
// classes the train does not carry. Nothing for a train that page does not list.
std::optional<std::string> BuildFarePage(std::string_view from_utf8, std::string_view to_utf8, int month,
                                         int day, std::string_view train_code);

// The service's answer to a decoded fare form: the page, or "no" for a malformed request, a station
// it does not know or a train the stations' remaining-ticket page does not list.
std::string AnswerFareForm(const FormFields& fields);

}  // namespace morvane::demo
