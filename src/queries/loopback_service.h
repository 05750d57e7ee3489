#pragma once

// Whether a service runs on this machine: the watch and the paced queries may ask such a service
// faster than one elsewhere.

#include <string_view>

namespace morvane {

// Whether a host (a name, or an address as written in a URL or given by the resolver, IPv6
// without brackets) is this machine.
bool IsLoopbackHost(std::string_view host);
// The same for the host of a service address ("http://host[:port]").
bool IsLoopbackService(std::string_view service_base);

}  // namespace morvane
