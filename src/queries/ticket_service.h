#pragma once

#include <string_view>

namespace morvane {

inline constexpr std::string_view kDefaultTicketServiceBase = "http://127.0.0.1:18080";
inline constexpr std::string_view kRemainingTicketPath = "/TrainQuery/iframeLeftTicketByStation.jsp";
inline constexpr std::string_view kTicketPricePath = "/TrainQuery/iframeTicketPriceByStation.jsp";
inline constexpr std::string_view kSellTicketStationPath = "/TrainQuery/iframeSellTicketStation.jsp";

// What the service answers, trimmed, when it refuses a query.
inline constexpr std::string_view kRefusedAnswer = "no";

}  // namespace morvane
