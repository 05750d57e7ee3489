#include "demo_service/demo_routes.h"

#include <algorithm>

#include "demo_service/agency_data.h"
#include "demo_service/fare_data.h"
#include "demo_service/remaining_ticket_data.h"
#include "demo_service/timetable_data.h"
#include "queries/ticket_service.h"

namespace morvane::demo {

const std::vector<DemoRoute>& DemoRoutes() {
  static const std::vector<DemoRoute> routes{
      {kRemainingTicketPath, &AnswerRemainingTicketForm},
      {kTicketPricePath, &AnswerFareForm},
      {kSellTicketStationPath, &AnswerAgencyForm},
      {kTimetablePath, &AnswerTimetableForm},
  };
  return routes;
}

const DemoRoute* FindDemoRoute(std::string_view path) {
  const auto& routes = DemoRoutes();
  const auto it = std::find_if(routes.begin(), routes.end(),
                               [path](const DemoRoute& route) { return route.path == path; });
  return it == routes.end() ? nullptr : &*it;
}

}  // namespace morvane::demo
