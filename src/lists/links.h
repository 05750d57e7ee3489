#pragma once

// Addresses the menus open in the browser, the hint of a link without one, the usage note and
// the keys of the list commands it names. Pure.

#include <string>
#include <string_view>

#include "queries/transfer_plans.h"

namespace morvane {

// base, the path and query key ("/maps?q=", "/m?word="), and the address (working text) with every
// byte of its UTF-8 form percent-encoded, letters and digits included.
std::string MapSearchAddress(std::string_view base, std::string_view path_and_key, std::string_view address);

// The tooltip (UTF-8) of a link whose address is not set, three lines: the key that sets it, the
// file that holds it, and an example of the value's form.
std::string UnsetLinkHint(std::string_view settings_file, std::string_view key, std::string_view example);

// The keys of the commands on a train of the ticket list or the analysis tree, as Qt writes them.
inline constexpr const char* kFaresKey = "Ctrl+F";
inline constexpr const char* kTimetableKey = "Ctrl+T";
inline constexpr const char* kWatchKey = "Ctrl+R";

// What the usage note names: the hosts of the customer site and of the timetable site, and the
// addresses the window asks.
struct UsageNoteServices {
  std::string_view CustomerServiceHost;
  std::string_view TimetableHost;
  std::string_view TicketService;
  std::string_view TimetableService;
  int SaleOpens = 8 * 60;  // services.ini's SaleOpens, minutes after midnight in China
  int MinimumChangeMinutes = kDefaultMinimumChangeMinutes;  // services.ini's, else the default
};

// The usage note (UTF-8), numbered lines with an empty line between them, joined by CR LF: the
// four lines naming the sites, then where the data come from (the services of services.ini, the
// demo service by default), the station boxes, sorting, the watch, the keys, and the commands for
// full trains.
std::string UsageNoteText(const UsageNoteServices& services);

}  // namespace morvane
