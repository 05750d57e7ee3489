#pragma once

// Remaining-ticket answers of the demo service: the trains of the railway between two stations,
// with the seats left at the service's clock.

#include <optional>
#include <string>
#include <string_view>

#include "demo_service/form_fields.h"
#include "demo_service/railway_model.h"
#include "demo_service/service_clock.h"

namespace morvane::demo {

// True for a name of the station list (UTF-8).
bool IsKnownStation(std::string_view name_utf8);

// The day a month (1-12) and day (1-31) of a query mean: the nearest such date to now. Nothing
// for a day no nearby year has.
std::optional<CivilDate> QueryDate(int month, int day, ClockMinute now);

// The answer page (UTF-8) for two known stations and a month and day: a result caption and one
// grid row per train that stops at from and later at to, by departure. Without such trains (two
// equal stations among them) a short page without rows.
std::string BuildRemainingTicketPage(std::string_view from_utf8, std::string_view to_utf8, int month, int day,
                                     ClockMinute now);

// The service's answer to a decoded remaining-ticket form: the page, or "no" for a malformed
// request, a station it does not know or a day not on sale at time.
std::string AnswerRemainingTicketForm(const FormFields& fields, ServiceTime time);

// A month or day as the forms give it: one or two digits within low and high.
std::optional<int> SmallNumber(std::string_view text, int low, int high);

}  // namespace morvane::demo
