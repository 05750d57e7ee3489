#pragma once

#include <string_view>

namespace morvane {

// Where both services are asked unless services.ini or a flag says otherwise: the demo service
// on this machine, on the port it listens on by default.
inline constexpr std::string_view kDefaultServiceBase = "http://127.0.0.1:18080";

constexpr int PortOfBase(std::string_view base) {
  int port = 0;
  for (const char digit : base.substr(base.rfind(':') + 1)) port = port * 10 + (digit - '0');
  return port;
}
inline constexpr int kDefaultServicePort = PortOfBase(kDefaultServiceBase);
static_assert(kDefaultServicePort == 18080);
inline constexpr std::string_view kRemainingTicketPath = "/TrainQuery/iframeLeftTicketByStation.jsp";
inline constexpr std::string_view kTicketPricePath = "/TrainQuery/iframeTicketPriceByStation.jsp";
inline constexpr std::string_view kSellTicketStationPath = "/TrainQuery/iframeSellTicketStation.jsp";

// What the service answers, trimmed, when it refuses a query.
inline constexpr std::string_view kRefusedAnswer = "no";

}  // namespace morvane
