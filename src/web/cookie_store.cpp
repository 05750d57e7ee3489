/*
 * Turns Set-Cookie header values into stored cookies and picks out the ones a request sends back.
 * Receive cuts a header into cookies and each cookie into attributes, checks the domain against
 * the answering host and the public suffix list, settles the expiry and passes the result to
 * Store. Store replaces, deletes or adds the cookie, evicting another first when a limit is
 * reached. CookieHeader selects from the same list. Both advance one counter, tick_, which orders
 * uses for eviction without relying on the clock. Nothing here locks, so calls on one store must
 * not overlap.
 */
#include "web/cookie_store.h"

#include <libpsl.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>

#include "web/ascii_case.h"

namespace morvane {

namespace {

using Clock = CookieStore::Clock;

// Keeps every time point well inside the range of Clock::duration.
constexpr std::int64_t kMinSeconds = 0;
constexpr std::int64_t kMaxSeconds = 7'000'000'000;  // about the year 2191

// Out-of-range times move to the nearest end instead of failing: a date in 1601 becomes
// 1970-01-01, which still reads as expired.
Clock::time_point FromEpochSeconds(std::int64_t seconds) {
  seconds = std::clamp(seconds, kMinSeconds, kMaxSeconds);
  return Clock::time_point{std::chrono::duration_cast<Clock::duration>(std::chrono::seconds{seconds})};
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// The size check keeps a lone quote from being taken as both the opening and the closing one.
std::string_view Unquote(std::string_view s) {
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') return s.substr(1, s.size() - 2);
  return s;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Splits text at sep outside double quotes.
std::vector<std::string_view> SplitOutsideQuotes(std::string_view text, char sep) {
  // The parts are views into text, quotes included, so text must outlive them. There is at least
  // one part even for empty text, which is what lets Receive call parts.front() unchecked. After
  // an unclosed quote, the rest of the text stays in one part.
  std::vector<std::string_view> parts;
  bool quoted = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '"') {
      quoted = !quoted;
    } else if (text[i] == sep && !quoted) {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  parts.push_back(text.substr(start));
  return parts;
}

// True when text (what follows a comma) begins a new cookie: "token=" before any ';' or ','.
bool StartsNewCookie(std::string_view text) {
  // In "Wed, 09 Jun 2021 10:18:14 GMT; path=/" the text after the comma has no '=' before the ';',
  // so the date stays whole. In "a=1, b=2" the text after the comma yields the name "b", so a
  // second cookie starts there.
  const std::size_t end = text.find_first_of(";,");
  const std::string_view head = Trim(text.substr(0, end));
  const std::size_t eq = head.find('=');
  if (eq == std::string_view::npos || eq == 0) return false;
  const std::string_view name = Trim(head.substr(0, eq));
  return !name.empty() && name.find_first_of(" \t\"") == std::string_view::npos;
}

// One header value may carry several cookies separated by commas (RFC 2109/2965); a comma that
// is part of a value (the Expires date, a Netscape value) is not followed by "name=".
std::vector<std::string_view> SplitCookieList(std::string_view value) {
  std::vector<std::string_view> cookies;
  bool quoted = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '"') {
      quoted = !quoted;
    } else if (value[i] == ',' && !quoted && StartsNewCookie(value.substr(i + 1))) {
      cookies.push_back(value.substr(start, i - start));
      start = i + 1;
    }
  }
  cookies.push_back(value.substr(start));
  return cookies;
}

// Digits and dots alone are enough; the octets are not checked, as the answer only decides whether
// suffix matching makes sense for the host.
bool IsIpLiteral(std::string_view host) {
  if (!host.empty() && host.front() == '[') return true;  // IPv6
  return !host.empty() && std::all_of(host.begin(), host.end(),
                                      [](char c) { return IsDigit(c) || c == '.'; });
}

// host and domain in lower case, domain without a leading dot.
bool DomainMatches(std::string_view host, std::string_view domain) {
  if (domain.empty()) return false;
  if (host == domain) return true;
  return host.size() > domain.size() && host.ends_with(domain) &&
         host[host.size() - domain.size() - 1] == '.';
}

// The public suffix list that browsers and curl use: the newer of libpsl's built-in copy and the
// system's file.
const psl_ctx_t* PublicSuffixes() {
  // Loaded at the first call and kept until the program ends, since reading the list for every
  // cookie would be slow. The result can be null when neither source is available.
  static const psl_ctx_t* const context = [] {
    const psl_ctx_t* latest = psl_latest(nullptr);
    return latest != nullptr ? latest : psl_builtin();
  }();
  return context;
}

// A cookie domain that would reach many unrelated sites: a public suffix (com, com.cn, gov.cn,
// github.io...) or a name without an embedded dot.
bool IsTooBroadDomain(const std::string& domain) {
  // This test needs no list, so single-label domains are refused even when PublicSuffixes returns
  // null.
  if (domain.find('.') == std::string::npos) return true;
  const psl_ctx_t* suffixes = PublicSuffixes();
  // PSL_TYPE_NO_STAR_RULE switches off the default rule that treats every unlisted top-level name
  // as a public suffix. PSL_TYPE_ANY covers both the ICANN and the private section of the list.
  return suffixes != nullptr &&
         psl_is_public_suffix2(suffixes, domain.c_str(), PSL_TYPE_ANY | PSL_TYPE_NO_STAR_RULE) != 0;
}

// Cuts at the last slash: "/a/b" gives "/a", while "/a", an empty path or one without a slash
// gives "/".
std::string DefaultPath(std::string_view request_path) {
  const std::size_t slash = request_path.rfind('/');
  if (slash == std::string_view::npos || slash == 0) return "/";
  return std::string(request_path.substr(0, slash));
}

std::optional<std::int64_t> ParseInteger(std::string_view text) {
  std::int64_t n = 0;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  // std::from_chars accepts a minus sign but not a plus sign, so the plus is skipped by hand.
  if (first != last && *first == '+') ++first;
  const auto [ptr, ec] = std::from_chars(first, last, n);
  // The whole text must be used up, so "10s" is no number. On overflow ptr still points behind the
  // last digit, so an overlong number passes this test and reaches the range case below.
  if (first == last || ptr != last) return std::nullopt;
  // An overlong run of digits still means "very long" or "already expired".
  if (ec == std::errc::result_out_of_range) return text.starts_with('-') ? INT64_MIN / 2 : INT64_MAX / 2;
  if (ec != std::errc{}) return std::nullopt;
  return n;
}

// Digits, letters and ':' (0x3A) fall outside these ranges, so "10:18:14" stays one token while
// "09-Jun-2021" becomes three.
bool IsDateDelimiter(unsigned char c) {
  return c == 0x09 || (c >= 0x20 && c <= 0x2F) || (c >= 0x3B && c <= 0x40) ||
         (c >= 0x5B && c <= 0x60) || (c >= 0x7B && c <= 0x7E);
}

// Reads 1 to max_digits digits from the front of token; nullopt when there are none or too many.
std::optional<int> LeadingNumber(std::string_view& token, std::size_t min_digits,
                                 std::size_t max_digits) {
  std::size_t n = 0;
  while (n < token.size() && IsDigit(token[n])) ++n;
  // On failure token is left untouched. The callers' limit of at most four digits also keeps value
  // far from int overflow.
  if (n < min_digits || n > max_digits) return std::nullopt;
  int value = 0;
  for (std::size_t i = 0; i < n; ++i) value = value * 10 + (token[i] - '0');
  token.remove_prefix(n);
  return value;
}

}  // namespace

std::optional<CookieStore::Clock::time_point> ParseCookieDate(std::string_view text) {
  // The tolerant date algorithm of RFC 6265 section 5.1.1, which reads every older form too.
  static constexpr std::array<std::string_view, 12> kMonths = {
      "jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
  // Each token fills the first field that is still empty and fits it; tokens that fit none, such
  // as "Wed" or "GMT", are skipped. In "Wed, 09 Jun 2021 10:18:14 GMT", "09" becomes the day,
  // "Jun" the month, and "2021", too long for a day, the year.
  std::optional<int> hour, minute, second, day, month, year;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsDateDelimiter(static_cast<unsigned char>(text[i]))) ++i;
    const std::size_t start = i;
    while (i < text.size() && !IsDateDelimiter(static_cast<unsigned char>(text[i]))) ++i;
    const std::string_view token = text.substr(start, i - start);
    if (token.empty()) continue;

    // The time is tried before the day, because "10:18:14" also begins with a two-digit number and
    // would otherwise pass as day 10.
    if (!hour) {
      std::string_view t = token;
      const auto h = LeadingNumber(t, 1, 2);
      if (h && t.starts_with(':')) {
        t.remove_prefix(1);
        const auto m = LeadingNumber(t, 1, 2);
        if (m && t.starts_with(':')) {
          t.remove_prefix(1);
          const auto s = LeadingNumber(t, 1, 2);
          if (s && (t.empty() || !IsDigit(t.front()))) {
            hour = h, minute = m, second = s;
            continue;
          }
        }
      }
    }
    if (!day) {
      std::string_view t = token;
      const auto d = LeadingNumber(t, 1, 2);
      if (d && (t.empty() || !IsDigit(t.front()))) {
        day = d;
        continue;
      }
    }
    if (!month && token.size() >= 3) {
      const std::string name = ToLowerAscii(token.substr(0, 3));
      const auto it = std::find(kMonths.begin(), kMonths.end(), name);
      if (it != kMonths.end()) {
        month = static_cast<int>(it - kMonths.begin()) + 1;
        continue;
      }
    }
    if (!year) {
      std::string_view t = token;
      const auto y = LeadingNumber(t, 2, 4);
      if (y && (t.empty() || !IsDigit(t.front()))) {
        year = y;
        continue;
      }
    }
  }
  if (!hour || !day || !month || !year) return std::nullopt;
  int y = *year;
  // Two-digit years are widened: 94 becomes 1994 and 21 becomes 2021.
  if (y >= 70 && y <= 99) y += 1900;
  if (y >= 0 && y <= 69) y += 2000;
  if (*day < 1 || *day > 31 || y < 1601 || *hour > 23 || *minute > 59 || *second > 59) {
    return std::nullopt;
  }
  const std::chrono::year_month_day date{std::chrono::year{y},
                                         std::chrono::month{static_cast<unsigned>(*month)},
                                         std::chrono::day{static_cast<unsigned>(*day)}};
  // Catches days the month does not have, such as 30 February, which the range check above lets
  // through.
  if (!date.ok()) return std::nullopt;
  const std::int64_t days = std::chrono::sys_days{date}.time_since_epoch().count();
  // 9 June 2021 is day 18787, so 10:18:14 on it gives 18787 * 86400 + 37094 = 1623233894.
  return FromEpochSeconds(days * 86400 + *hour * 3600 + *minute * 60 + *second);
}

void CookieStore::Receive(std::string_view header_value, std::string_view request_host,
                          std::string_view request_path, Clock::time_point now) {
  const std::string host = ToLowerAscii(request_host);
  for (const std::string_view text : SplitCookieList(header_value)) {
    const std::vector<std::string_view> parts = SplitOutsideQuotes(text, ';');
    const std::string_view pair = Trim(parts.front());
    const std::size_t eq = pair.find('=');
    if (eq == std::string_view::npos) continue;
    Cookie cookie;
    cookie.name = std::string(Trim(pair.substr(0, eq)));
    // Quotes around the value are kept and go back as they came; only attribute values are
    // unquoted.
    cookie.value = std::string(Trim(pair.substr(eq + 1)));
    if (cookie.name.empty()) continue;
    // Ignored whole, as browsers do (RFC 6265 section 5.2): sent back, a bare CR would start a
    // header line of the service's choosing.
    if (HoldsAsciiControl(cookie.name) || HoldsAsciiControl(cookie.value)) continue;
    if (cookie.name.size() + cookie.value.size() > kMaxCookieBytes) continue;

    std::optional<std::string> domain;
    std::optional<std::string> path;
    std::optional<Clock::time_point> expires;
    std::optional<Clock::time_point> max_age_expiry;
    // Part 0 is the name=value pair. When an attribute is repeated, the last usable value wins; an
    // unusable one leaves the earlier value in place.
    for (std::size_t k = 1; k < parts.size(); ++k) {
      const std::string_view attribute = Trim(parts[k]);
      const std::size_t aeq = attribute.find('=');
      // Without '=' aeq is npos and substr takes the whole attribute, so a bare "Secure" is
      // recognised.
      const std::string_view name = Trim(attribute.substr(0, aeq));
      const std::string_view value =
          aeq == std::string_view::npos ? std::string_view{} : Unquote(Trim(attribute.substr(aeq + 1)));
      if (EqualsNoCaseAscii(name, "domain")) {
        std::string_view d = value;
        if (d.starts_with('.')) d.remove_prefix(1);
        if (!d.empty()) domain = ToLowerAscii(d);
      } else if (EqualsNoCaseAscii(name, "path")) {
        if (value.starts_with('/')) path = std::string(value);
      } else if (EqualsNoCaseAscii(name, "expires")) {
        if (const auto when = ParseCookieDate(value)) expires = when;
      } else if (EqualsNoCaseAscii(name, "max-age")) {
        if (const auto seconds = ParseInteger(value)) {
          // Capping the seconds before adding prevents overflow: a huge Max-Age adds at most
          // 7'000'000'000, and FromEpochSeconds then clamps the sum.
          const std::int64_t since_epoch =
              std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
          // Max-Age 0 or less deletes at once.
          max_age_expiry = *seconds <= 0
                               ? FromEpochSeconds(kMinSeconds)
                               : FromEpochSeconds(since_epoch + std::min<std::int64_t>(*seconds, kMaxSeconds));
        }
      } else if (EqualsNoCaseAscii(name, "secure")) {
        cookie.secure = true;
      }
    }

    if (domain) {
      if (!DomainMatches(host, *domain) || (IsIpLiteral(host) && host != *domain)) continue;
      if (!IsIpLiteral(host) && IsTooBroadDomain(*domain)) continue;
      cookie.domain = *domain;
    } else {
      cookie.domain = host;
    }
    cookie.path = path ? *path : DefaultPath(request_path);
    // Max-Age beats Expires whatever their order. With neither, expires stays empty and the cookie
    // never times out.
    cookie.expires = max_age_expiry ? max_age_expiry : expires;
    Store(std::move(cookie), now);
  }
  // Sweeps out cookies that ran out since the last call; Store only deletes the one it was handed.
  std::erase_if(cookies_, [now](const Cookie& c) { return c.expires && *c.expires <= now; });
}

void CookieStore::Store(Cookie cookie, Clock::time_point now) {
  const auto same = std::find_if(cookies_.begin(), cookies_.end(), [&cookie](const Cookie& c) {
    return c.name == cookie.name && c.domain == cookie.domain && c.path == cookie.path;
  });
  const bool expired = cookie.expires && *cookie.expires <= now;
  cookie.last_used = ++tick_;
  // Overwriting in place keeps the cookie's position, which decides the order among paths of equal
  // length in CookieHeader.
  if (same != cookies_.end()) {
    if (expired) {
      cookies_.erase(same);
    } else {
      *same = std::move(cookie);
    }
    return;
  }
  if (expired) return;
  const auto in_domain = static_cast<std::size_t>(
      std::count_if(cookies_.begin(), cookies_.end(), [&cookie](const Cookie& c) { return c.domain == cookie.domain; }));
  // One eviction is enough for both limits, since removing a cookie of the domain also shrinks the
  // store by one.
  if (in_domain >= kMaxCookiesPerDomain) {
    EvictLeastRecentlyUsed(cookie.domain);
  } else if (cookies_.size() >= kMaxCookies) {
    EvictLeastRecentlyUsed({});
  }
  cookies_.push_back(std::move(cookie));
}

void CookieStore::EvictLeastRecentlyUsed(std::string_view domain) {
  auto oldest = cookies_.end();
  for (auto it = cookies_.begin(); it != cookies_.end(); ++it) {
    if (!domain.empty() && it->domain != domain) continue;
    // Cookies sent in one header share a tick; the strict comparison then picks the one stored
    // first.
    if (oldest == cookies_.end() || it->last_used < oldest->last_used) oldest = it;
  }
  if (oldest != cookies_.end()) cookies_.erase(oldest);
}

std::string CookieStore::CookieHeader(std::string_view request_host, std::string_view request_path,
                                      Clock::time_point now) {
  const std::string host = ToLowerAscii(request_host);
  std::vector<Cookie*> chosen;
  for (Cookie& c : cookies_) {
    // Expired cookies can linger until the next Receive, so expiry is tested here as well.
    if (c.expires && *c.expires <= now) continue;
    // Secure cookies are stored but held back, as the client speaks plain http only.
    if (c.value.empty() || c.secure) continue;
    if (!DomainMatches(host, c.domain)) continue;
    if (!request_path.starts_with(c.path)) continue;
    chosen.push_back(&c);
  }
  std::stable_sort(chosen.begin(), chosen.end(), [](const Cookie* a, const Cookie* b) {
    return a->path.size() > b->path.size();
  });
  std::string header;
  const std::uint64_t used = ++tick_;
  for (Cookie* c : chosen) {
    // Counts the "; " separator, the name, '=' and the value: "b=22" after "a=1" adds 2 + 1 + 1 +
    // 2 = 6 bytes.
    const std::size_t pair = (header.empty() ? 0 : 2) + c->name.size() + 1 + c->value.size();
    // Skips instead of stopping, so a smaller cookie further on may still fit. A skipped cookie
    // keeps its old last_used.
    if (header.size() + pair > kMaxCookieHeaderBytes) continue;
    if (!header.empty()) header += "; ";
    header += c->name;
    header += '=';
    header += c->value;
    c->last_used = used;
  }
  return header;
}

}  // namespace morvane
