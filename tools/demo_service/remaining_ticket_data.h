#pragma once

// Generated remaining-ticket answers of the demo service. Pure and deterministic: the same
// stations and day always give the same page.

#include <string>
#include <string_view>

#include "demo_service/form_fields.h"

namespace morvane::demo {

// True for a name of the station list (UTF-8).
bool IsKnownStation(std::string_view name_utf8);

// The answer page (UTF-8) for two known stations and a month (1-12) and day (1-31): a result
// caption and one grid row per train, as the ticket service writes them. Two equal stations give
// a short page without trains.
std::string BuildRemainingTicketPage(std::string_view from_utf8, std::string_view to_utf8, int month,
                                     int day);

// The service's answer to a decoded remaining-ticket form: the page, or "no" for a malformed
// request or a station it does not know.
std::string AnswerRemainingTicketForm(const FormFields& fields);

}  // namespace morvane::demo
