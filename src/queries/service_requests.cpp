#include "queries/service_requests.h"

#include "queries/agency_query.h"
#include "queries/fare_query.h"
#include "queries/remaining_ticket_query.h"
#include "queries/ticket_service.h"
#include "timetable/timetable_parser.h"
#include "web/text_primitives.h"

namespace morvane {

namespace {

std::optional<std::string> PostAndRecognise(const FormPost& post, const std::string& body, std::string url) {
  std::string answer = post(body, url);
  TrimBlanksInPlace(answer);
  if (answer == kRefusedAnswer) return std::nullopt;
  return answer;
}

std::string Address(std::string_view base, std::string_view path) {
  std::string url(base);
  url += path;
  return url;
}

}  // namespace

std::optional<std::string> PostRemainingTicketQuery(const FormPost& post, std::string_view service_base,
                                                    const TicketQuery& query) {
  return PostAndRecognise(post,
                          BuildRemainingTicketBody(query.QueryMonth, query.QueryDay, query.FromStationEncoded,
                                                   query.ToStationEncoded),
                          Address(service_base, kRemainingTicketPath));
}

std::optional<std::string> PostFareQuery(const FormPost& post, std::string_view service_base, const TicketQuery& query,
                                         std::string_view train_code) {
  return PostAndRecognise(post,
                          BuildFareBody(query.QueryMonth, query.QueryDay, query.FromStationEncoded,
                                        query.ToStationEncoded, train_code),
                          Address(service_base, kTicketPricePath));
}

std::optional<std::string> PostAgencyQuery(const FormPost& post, std::string_view service_base,
                                           std::string_view province, std::string_view city) {
  return PostAndRecognise(post, BuildAgencyBody(province, city), Address(service_base, kSellTicketStationPath));
}

std::string PostTimetableQuery(const FormPost& post, std::string_view timetable_base, std::string_view typed_code) {
  std::string answer = post({}, Address(timetable_base, TimetablePathFor(typed_code)));
  TrimBlanksInPlace(answer);
  return answer;
}

}  // namespace morvane
