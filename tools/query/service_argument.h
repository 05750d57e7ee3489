#pragma once

// Service addresses and failure details shared by the query commands.

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "queries/service_requests.h"
#include "query/cli_options.h"
#include "web/form_post_client.h"

namespace morvane::cli {

// The address of the ticket query service for this run; RunQueryCli has checked it.
std::string TicketServiceBase(const CommandOptions& options);

// The client limits of this run: --timeout (checked by RunQueryCli; services.ini's RequestTimeout
// stands in for it when it is not given), or the client's default of 120 s, as in the window.
FormPostClientOptions ClientOptions(const CommandOptions& options);

// The queries' posts through this run's client.
FormPost PostThrough(FormPostClient& client);

// One line "morvane-query: DETAIL" with every byte outside printable ASCII shown as "?", so the
// output stays UTF-8 whatever the failure text holds.
void WriteFailureDetail(std::string_view detail, std::ostream& err);

}  // namespace morvane::cli
