/*
 * Turns parsed options into a service address and client limits, wraps a client as the queries'
 * post callback, and reduces failure text to one printable line.
 */
#include "query/service_argument.h"

#include "queries/ticket_service.h"
#include "settings/service_settings.h"

namespace morvane::cli {

// The callback holds client by reference, so client must outlive it.
FormPost PostThrough(FormPostClient& client) {
  return [&client](const std::string& body, const std::string& url) { return client.PostForm(body, url); };
}

FormPostClientOptions ClientOptions(const CommandOptions& options) {
  FormPostClientOptions limits;
  if (const auto timeout = options.Get("timeout")) limits.total_timeout = ParseSeconds(*timeout).value_or(limits.total_timeout);
  return limits;
}

std::string TicketServiceBase(const CommandOptions& options) {
  return options.GetOr("service", kDefaultServiceBase);
}

void WriteFailureDetail(std::string_view detail, std::ostream& err) {
  std::string line = "morvane-query: ";
  for (const char c : detail) {
    const auto byte = static_cast<unsigned char>(c);
    line += byte >= 0x20 && byte < 0x7F ? c : '?';
  }
  err << line << '\n';
}

}  // namespace morvane::cli
