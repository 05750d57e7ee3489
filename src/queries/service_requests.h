#pragma once

// The exchanges of the four queries, the same for the window and the command-line client: build
// the body, post it through whatever client the caller has, trim the answer and recognise the
// service's refusal. Each caller then cuts the answer its own way (into a list, or straight out
// as a table). Working text.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace morvane {

// Posts a form body to a URL and returns the answer's text; throws PostFailure when the exchange
// fails. The window posts through its waiting client, the command-line client through its own.
using FormPost = std::function<std::string(const std::string& body, const std::string& url)>;

// A remaining-ticket query as it goes out, and as the fare query reuses it.
struct TicketQuery {
  std::string QueryMonth;  // two digits
  std::string QueryDay;    // two digits
  std::string FromStationEncoded;
  std::string ToStationEncoded;
};

// The answer, trimmed; nothing when the service refused the query.
std::optional<std::string> PostRemainingTicketQuery(const FormPost& post, std::string_view service_base,
                                                    const TicketQuery& query);
std::optional<std::string> PostFareQuery(const FormPost& post, std::string_view service_base, const TicketQuery& query,
                                         std::string_view train_code);
std::optional<std::string> PostAgencyQuery(const FormPost& post, std::string_view service_base,
                                           std::string_view province, std::string_view city);
// The timetable site has no refusal: the answer, trimmed.
std::string PostTimetableQuery(const FormPost& post, std::string_view timetable_base, std::string_view typed_code);

// The addresses the queries post to.
std::string RemainingTicketAddress(std::string_view service_base);
std::string AgencyAddress(std::string_view service_base);
std::string TimetableAddress(std::string_view timetable_base, std::string_view typed_code);

// Whether an answer holds any of the marks its kind of answer is made of. One without any is not
// that service's answer at all (an error page, another service's page, binary data), where an
// answer with the marks and no rows is an empty list.
bool HoldsRemainingTicketMarks(std::string_view answer);
bool HoldsAgencyMarks(std::string_view answer);
bool HoldsTimetableMarks(std::string_view answer);

}  // namespace morvane
