/*
 * Decides from the text alone, without a name lookup, whether an address means this machine. The
 * service check cuts the host out of the URL and hands it to the host check, which accepts
 * localhost, IPv6 loopback and dotted 127 addresses and refuses the rest.
 */
#include "queries/loopback_service.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <string>

#include "web/ascii_case.h"

namespace morvane {

bool IsLoopbackHost(std::string_view host) {
  if (EqualsNoCaseAscii(host, "localhost")) return true;
  if (host.find(':') != std::string_view::npos) {
    // ::1 in any spelling, or an IPv4 loopback address mapped into IPv6.
    in6_addr address{};
    if (::inet_pton(AF_INET6, std::string(host).c_str(), &address) != 1) return false;
    return IN6_IS_ADDR_LOOPBACK(&address) || (IN6_IS_ADDR_V4MAPPED(&address) && address.s6_addr[12] == 127);
  }
  // 127.0.0.0/8, written as four decimal parts.
  if (!host.starts_with("127.")) return false;
  int parts = 2;  // "127" and the one being read
  bool digit = false;
  for (const char c : host.substr(4)) {
    if (c == '.') {
      if (!digit) return false;
      ++parts;
      digit = false;
    } else if (c >= '0' && c <= '9') {
      digit = true;
    } else {
      return false;
    }
  }
  return parts == 4 && digit;
}

bool IsLoopbackService(std::string_view service_base) {
  std::string_view rest = service_base;
  if (const std::size_t scheme = rest.find("://"); scheme != std::string_view::npos)
    rest.remove_prefix(scheme + 3);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  // The path is already cut off, so an '@' found here ends the user part, and the host follows the
  // last one.
  if (const std::size_t at = rest.rfind('@'); at != std::string_view::npos) rest.remove_prefix(at + 1);
  if (rest.starts_with('[')) return IsLoopbackHost(rest.substr(1, rest.find(']') - 1));
  return IsLoopbackHost(rest.substr(0, rest.find(':')));
}

}  // namespace morvane
