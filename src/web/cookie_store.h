#pragma once

// The cookie store of one form POST client: what Set-Cookie and Set-Cookie2 headers set, and
// which of it goes back in a request's Cookie header. Netscape, RFC 2109 and RFC 2965 rules;
// a cookie goes only to hosts that domain-match it, never to a host that merely contains its
// domain as text.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morvane {

class CookieStore final {
 public:
  using Clock = std::chrono::system_clock;

  // Stores the cookies of one Set-Cookie or Set-Cookie2 header value, received in answer to a
  // request for request_path on request_host. Cookies for a domain the host does not belong to
  // are dropped; an expiry in the past (or Max-Age 0) deletes the stored cookie of that name.
  void Receive(std::string_view header_value, std::string_view request_host,
               std::string_view request_path, Clock::time_point now);

  // The value of the Cookie header for a request, "name=value" pairs joined by "; " with the
  // longer path first; empty when no cookie applies.
  std::string CookieHeader(std::string_view request_host, std::string_view request_path,
                           Clock::time_point now) const;

  std::size_t Size() const { return cookies_.size(); }

 private:
  struct Cookie {
    std::string name;
    std::string value;
    std::string domain;  // lower case, without a leading dot
    std::string path;
    bool secure = false;
    std::optional<Clock::time_point> expires;
  };

  void Store(Cookie cookie, Clock::time_point now);

  std::vector<Cookie> cookies_;  // in storage order
};

// Parses a cookie date (RFC 1123, RFC 850, asctime and the Netscape "DD-Mon-YYYY" forms).
std::optional<CookieStore::Clock::time_point> ParseCookieDate(std::string_view text);

}  // namespace morvane
