#pragma once

// The cookie store of one form POST client: what Set-Cookie and Set-Cookie2 headers set, and
// which of it goes back in a request's Cookie header. Netscape, RFC 2109 and RFC 2965 rules;
// a cookie goes only to hosts that domain-match it, never to a host that merely contains its
// domain as text.

#include <chrono>
#include <cstddef>
#include <cstdint>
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
  // longer path first; empty when no cookie applies. Never longer than kMaxCookieHeaderBytes:
  // cookies that would make it longer stay out. The cookies sent count as used.
  std::string CookieHeader(std::string_view request_host, std::string_view request_path,
                           Clock::time_point now);

  std::size_t Size() const { return cookies_.size(); }

  // The limits browsers keep (RFC 6265 section 6.1): a larger cookie is ignored; beyond the
  // counts, the least recently used cookie of the domain, or of the store, goes first.
  static constexpr std::size_t kMaxCookieBytes = 4096;  // name and value
  static constexpr std::size_t kMaxCookiesPerDomain = 50;
  static constexpr std::size_t kMaxCookies = 3000;
  // Well within the request head curl sends (1 MiB), whatever else the head holds.
  static constexpr std::size_t kMaxCookieHeaderBytes = 256 * 1024;

 private:
  struct Cookie {
    std::string name;
    std::string value;
    std::string domain;  // lower case, without a leading dot
    std::string path;
    bool secure = false;
    std::optional<Clock::time_point> expires;
    std::uint64_t last_used = 0;  // tick of the last store or send
  };

  void Store(Cookie cookie, Clock::time_point now);
  void EvictLeastRecentlyUsed(std::string_view domain);  // of the domain; empty: of the store

  std::vector<Cookie> cookies_;  // in storage order
  std::uint64_t tick_ = 0;
};

// Parses a cookie date (RFC 1123, RFC 850, asctime and the Netscape "DD-Mon-YYYY" forms).
std::optional<CookieStore::Clock::time_point> ParseCookieDate(std::string_view text);

}  // namespace morvane
