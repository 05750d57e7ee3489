#include "query/service_argument.h"

#include "queries/ticket_service.h"

namespace morvane::cli {

std::optional<std::chrono::milliseconds> ParseTimeout(std::string_view text) {
  // Digits, at most one point, at most three decimals: whole milliseconds.
  long long whole = 0;
  long long thousandths = 0;
  int decimals = -1;
  if (text.empty() || text.size() > 12) return std::nullopt;
  for (const char c : text) {
    if (c == '.' && decimals < 0) {
      decimals = 0;
    } else if (c >= '0' && c <= '9' && decimals < 0) {
      whole = whole * 10 + (c - '0');
    } else if (c >= '0' && c <= '9' && decimals < 3) {
      thousandths = thousandths * 10 + (c - '0');
      ++decimals;
    } else {
      return std::nullopt;
    }
  }
  for (int d = decimals < 0 ? 0 : decimals; d < 3; ++d) thousandths *= 10;
  const long long ms = whole * 1000 + thousandths;
  if (ms <= 0) return std::nullopt;
  return std::chrono::milliseconds(ms);
}

FormPostClientOptions ClientOptions(const CommandOptions& options) {
  FormPostClientOptions limits;
  if (const auto timeout = options.Get("timeout")) limits.total_timeout = ParseTimeout(*timeout).value_or(limits.total_timeout);
  return limits;
}

std::string TicketServiceBase(const CommandOptions& options) {
  return options.GetOr("service", kDefaultTicketServiceBase);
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
