#pragma once

// Fare answers of the demo service: a train's prices over the distance of the section asked,
// for the classes it carries.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "demo_service/form_fields.h"
#include "demo_service/railway_model.h"

namespace morvane::demo {

// The fare page (UTF-8) of a train from one of its stops to a later one, for a month (1-12) and
// day (1-31): one grid row with the stations, the price of every class over the section's
// kilometres ("--" for the classes the train does not carry) and the kilometres. Nothing for a
// train that does not stop at both in that order.
std::optional<std::string> BuildFarePage(std::string_view from_utf8, std::string_view to_utf8, int month,
                                         int day, std::string_view train_code);

// The price in half yuan of the cheapest class the train carries over km: the timetable's price
// column.
std::int64_t CheapestFareHalves(const Train& train, int km);

// The service's answer to a decoded fare form: the page, or "no" for a malformed request, a station
// it does not know or a train that does not run from the one to the other.
std::string AnswerFareForm(const FormFields& fields);

}  // namespace morvane::demo
