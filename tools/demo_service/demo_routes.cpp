#include "demo_service/demo_routes.h"

#include <algorithm>
#include <array>
#include <string>

#include "demo_service/agency_data.h"
#include "demo_service/fare_data.h"
#include "demo_service/remaining_ticket_data.h"
#include "demo_service/timetable_data.h"
#include "queries/ticket_service.h"

namespace morvane::demo {

namespace {

// Fares, agencies and timetables do not change with the clock.
template <std::string (*answer)(const FormFields&)>
std::string Timeless(const FormFields& fields, ServiceTime) {
  return answer(fields);
}

}  // namespace

const std::vector<DemoRoute>& DemoRoutes() {
  // Built once, on the first call, and never changed afterwards, so pointers to its elements stay
  // valid until static destruction.
  static const std::vector<DemoRoute> routes{
      {kRemainingTicketPath, &AnswerRemainingTicketForm},
      {kTicketPricePath, &Timeless<&AnswerFareForm>},
      {kSellTicketStationPath, &Timeless<&AnswerAgencyForm>},
      {kTimetablePath, &Timeless<&AnswerTimetableForm>},
  };
  return routes;
}

constexpr std::array<std::string_view, 4> kWhat{"remaining tickets between two stations on a day",
                                               "the fares of a train between two stations",
                                               "the sales agencies of a city", "the timetable of a train (field checi)"};

std::string_view WhatRouteAnswers(const DemoRoute& route) {
  const auto& routes = DemoRoutes();
  return kWhat[static_cast<std::size_t>(&route - routes.data())];
}

std::string ServiceHomePage() {
  std::string page =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<title>morvane-demo-service</title>\n</head>\n<body>\n"
      "<h1>morvane-demo-service</h1>\n"
      "<p>A local stand-in for the railway ticket query service and the timetable site that Morvane "
      "and morvane-query ask. All its data are simulated: the stations are real places, but the "
      "network, the trains, their times, the seats left, the fares and the sales agencies are made "
      "up by the service. Do not plan a journey with them.</p>\n"
      "<p>It answers form posts on these paths:</p>\n<ul>\n";
  for (const DemoRoute& route : DemoRoutes()) {
    page.append("<li><code>").append(route.path).append("</code>: ").append(WhatRouteAnswers(route)).append("</li>\n");
  }
  page += "</ul>\n</body>\n</html>\n";
  return page;
}

std::string PostOnlyPage(const DemoRoute& route) {
  std::string page =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<title>morvane-demo-service</title>\n</head>\n<body>\n<p><code>";
  page.append(route.path).append("</code> answers form posts (POST), not GET: ").append(WhatRouteAnswers(route));
  page += ". See <a href=\"/\">the service's page</a>.</p>\n</body>\n</html>\n";
  return page;
}

// The match is exact and case-sensitive, so a trailing slash or query string finds nothing and
// yields null. The caller must not delete the result, which points into the static table.
const DemoRoute* FindDemoRoute(std::string_view path) {
  const auto& routes = DemoRoutes();
  const auto it = std::find_if(routes.begin(), routes.end(),
                               [path](const DemoRoute& route) { return route.path == path; });
  return it == routes.end() ? nullptr : &*it;
}

}  // namespace morvane::demo
