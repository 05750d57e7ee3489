/*
 * Runs the exchanges with the ticket service and the timetable site: each Post function pairs a
 * body with an address, sends both through the caller's post and hands back the trimmed answer.
 * The three ticket queries share PostAndRecognise, which turns a refusal into nullopt; the
 * timetable query goes without that step. No state is kept between calls, and what post throws
 * passes straight to the caller.
 */
#include "queries/service_requests.h"

#include <initializer_list>

#include "queries/agency_query.h"
#include "queries/fare_query.h"
#include "queries/remaining_ticket_query.h"
#include "queries/ticket_service.h"
#include "timetable/timetable_parser.h"
#include "web/text_primitives.h"

namespace morvane {

namespace {

// Trimming comes first, so a refusal with blanks around it is still recognised. The whole answer
// must equal kRefusedAnswer; an empty answer is no refusal and comes back as an empty string.
std::optional<std::string> PostAndRecognise(const FormPost& post, const std::string& body, std::string url) {
  std::string answer = post(body, url);
  TrimBlanksInPlace(answer);
  if (answer == kRefusedAnswer) return std::nullopt;
  return answer;
}

// Joins without adding a slash: base and path must bring the one between them.
std::string Address(std::string_view base, std::string_view path) {
  std::string url(base);
  url += path;
  return url;
}

bool HoldsAny(std::string_view answer, std::initializer_list<std::string_view> marks) {
  for (const std::string_view mark : marks) {
    if (answer.find(mark) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace

std::string RemainingTicketAddress(std::string_view service_base) {
  return Address(service_base, kRemainingTicketPath);
}

std::string AgencyAddress(std::string_view service_base) { return Address(service_base, kSellTicketStationPath); }

std::string TimetableAddress(std::string_view timetable_base, std::string_view typed_code) {
  return Address(timetable_base, TimetablePathFor(typed_code));
}

// The caption's script and the row calls of the ticket list.
bool HoldsRemainingTicketMarks(std::string_view answer) {
  // The remaining-ticket parser finds the caption and the rows by these same literals; changed on
  // one side only, good answers could fail this check.
  return HoldsAny(answer, {"innerHTML=", "parent.mygrid.clearAll", "parent.mygrid.addRow"});
}

// The XML rows and the call that hands them to the list.
bool HoldsAgencyMarks(std::string_view answer) { return HoldsAny(answer, {"<rows>", "parent.mygrid.parse"}); }

// The stop table's head, from which the timetable's rows are cut.
bool HoldsTimetableMarks(std::string_view answer) { return HoldsAny(answer, {"</thead>"}); }

std::optional<std::string> PostRemainingTicketQuery(const FormPost& post, std::string_view service_base,
                                                    const TicketQuery& query) {
  return PostAndRecognise(post,
                          BuildRemainingTicketBody(query.QueryMonth, query.QueryDay, query.FromStationEncoded,
                                                   query.ToStationEncoded),
                          RemainingTicketAddress(service_base));
}

std::optional<std::string> PostFareQuery(const FormPost& post, std::string_view service_base, const TicketQuery& query,
                                         std::string_view train_code) {
  // train_code goes in raw, since BuildFareBody percent-encodes it; encoded here as well, a "%"
  // would become "%25". The stations are appended as they stand and must come encoded.
  return PostAndRecognise(post,
                          BuildFareBody(query.QueryMonth, query.QueryDay, query.FromStationEncoded,
                                        query.ToStationEncoded, train_code),
                          Address(service_base, kTicketPricePath));
}

std::optional<std::string> PostAgencyQuery(const FormPost& post, std::string_view service_base,
                                           std::string_view province, std::string_view city) {
  return PostAndRecognise(post, BuildAgencyBody(province, city), AgencyAddress(service_base));
}

std::string PostTimetableQuery(const FormPost& post, std::string_view timetable_base, std::string_view typed_code) {
  // The body is empty: the typed code travels in the address alone.
  std::string answer = post({}, TimetableAddress(timetable_base, typed_code));
  TrimBlanksInPlace(answer);
  return answer;
}

}  // namespace morvane
