#pragma once

// Addresses the menus open in the browser, and the usage note. Pure.

#include <string>
#include <string_view>

namespace morvane {

// base, the path and query key ("/maps?q=", "/m?word="), and the address (working text) with every
// byte of its UTF-8 form percent-encoded, letters and digits included.
std::string MapSearchAddress(std::string_view base, std::string_view path_and_key, std::string_view address);

// The seven lines of the usage note (UTF-8), joined by CR LF, naming the hosts of the ticket
// service's customer site and of the timetable site.
std::string UsageNoteText(std::string_view customer_service_host, std::string_view timetable_host);

}  // namespace morvane
