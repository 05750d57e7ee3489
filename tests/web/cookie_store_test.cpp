#include "web/cookie_store.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace morvane {
namespace {

using Clock = CookieStore::Clock;
using std::chrono::seconds;

const Clock::time_point kNow = std::chrono::sys_days{std::chrono::year{2026} / 3 / 1};

struct DomainCase {
  const char* set_cookie;
  const char* from_host;
  const char* to_host;
  bool sent;
};

class CookieDomainTest : public ::testing::TestWithParam<DomainCase> {};

TEST_P(CookieDomainTest, CookieGoesOnlyToDomainMatchingHosts) {
  CookieStore store;
  store.Receive(GetParam().set_cookie, GetParam().from_host, "/", kNow);
  EXPECT_EQ(store.CookieHeader(GetParam().to_host, "/", kNow), GetParam().sent ? "k=v" : "")
      << GetParam().set_cookie << " from " << GetParam().from_host << " to " << GetParam().to_host;
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, CookieDomainTest,
    ::testing::Values(
        DomainCase{"k=v; Domain=example.com", "www.example.com", "example.com", true},
        DomainCase{"k=v; Domain=example.com", "www.example.com", "a.b.example.com", true},
        DomainCase{"k=v; Domain=example.com", "www.example.com", "WWW.Example.COM", true},
        DomainCase{"k=v; Domain=.Example.COM", "www.example.com", "example.com", true},
        // The domain only occurs in these hosts as text: they are other sites.
        DomainCase{"k=v; Domain=example.com", "www.example.com", "notexample.com", false},
        DomainCase{"k=v; Domain=example.com", "www.example.com", "example.com.evil.org", false},
        DomainCase{"k=v", "example.com", "example.com", true},
        DomainCase{"k=v", "example.com", "notexample.com", false},
        DomainCase{"k=v", "example.com", "example.org", false},
        // A cookie for a domain the answering host does not belong to is never stored.
        DomainCase{"k=v; Domain=other.com", "www.example.com", "other.com", false},
        DomainCase{"k=v; Domain=www.example.com", "example.com", "www.example.com", false},
        DomainCase{"k=v; Domain=ample.com", "example.com", "ample.com", false},
        DomainCase{"k=v; Domain=0.0.1", "127.0.0.1", "127.0.0.1", false},
        DomainCase{"k=v", "127.0.0.1", "127.0.0.1", true},
        DomainCase{"k=v; Domain=127.0.0.1", "127.0.0.1", "127.0.0.1", true},
        // A public suffix, or a name without an embedded dot, would reach unrelated sites.
        DomainCase{"k=v; Domain=com", "www.example.com", "other.com", false},
        DomainCase{"k=v; Domain=.com", "www.example.com", "www.example.com", false},
        DomainCase{"k=v; Domain=com.cn", "www.12306.com.cn", "www.example.com.cn", false},
        DomainCase{"k=v; Domain=gov.cn", "www.nra.gov.cn", "www.nra.gov.cn", false},
        DomainCase{"k=v; Domain=github.io", "a.github.io", "b.github.io", false},
        DomainCase{"k=v; Domain=localhost", "localhost", "localhost", false},
        DomainCase{"k=v; Domain=12306.cn", "www.12306.cn", "kyfw.12306.cn", true},
        DomainCase{"k=v", "localhost", "localhost", true}));

struct PathCase {
  const char* set_cookie;
  const char* set_path;   // the request path the cookie came with
  const char* to_path;
  bool sent;
};

class CookiePathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(CookiePathTest, PathMustBeginTheRequestPath) {
  CookieStore store;
  store.Receive(GetParam().set_cookie, "example.com", GetParam().set_path, kNow);
  EXPECT_EQ(store.CookieHeader("example.com", GetParam().to_path, kNow), GetParam().sent ? "k=v" : "")
      << GetParam().set_cookie << " set at " << GetParam().set_path << " sent to " << GetParam().to_path;
}

INSTANTIATE_TEST_SUITE_P(
    Paths, CookiePathTest,
    ::testing::Values(
        // Without Path, the path is the request's up to its last "/".
        PathCase{"k=v", "/a/b/c.jsp", "/a/b/other.jsp", true},
        PathCase{"k=v", "/a/b/c.jsp", "/a/other.jsp", false},
        PathCase{"k=v", "/c.jsp", "/elsewhere/x.jsp", true},
        PathCase{"k=v; Path=/docs", "/", "/docs/x", true},
        PathCase{"k=v; Path=/docs", "/", "/doc", false},
        PathCase{"k=v; Path=\"/q\"", "/", "/q/r", true},
        PathCase{"k=v; Path=/", "/deep/down/x", "/", true}));

// What one host sends; then the header for a path on that host at some times, and how many
// cookies are kept.
struct StoreCase {
  const char* name;
  std::vector<std::string> received;  // Set-Cookie values from "h.com" for "/", in order
  const char* path;
  std::vector<std::pair<int, std::string>> headers;  // seconds after the last receipt, expected header
  std::optional<std::size_t> size;
};

class CookieStoreTest : public ::testing::TestWithParam<StoreCase> {};

TEST_P(CookieStoreTest, SendsWhatIsStoredAndStillValid) {
  const StoreCase& c = GetParam();
  CookieStore store;
  for (const std::string& set_cookie : c.received) store.Receive(set_cookie, "h.com", "/", kNow);
  for (const auto& [after, header] : c.headers) {
    EXPECT_EQ(store.CookieHeader("h.com", c.path, kNow + seconds(after)), header) << after << " s after";
  }
  if (c.size) {
    EXPECT_EQ(store.Size(), *c.size);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Received, CookieStoreTest,
    ::testing::Values(
        StoreCase{"ExpiryAndMaxAge",
                  {"short=1; Max-Age=60", "dated=2; Expires=Wed, 01 Jan 2031 00:00:00 GMT",
                   // Max-Age wins over an Expires date in the past.
                   "both=3; Expires=Thu, 01 Jan 2015 00:00:00 GMT; Max-Age=120",
                   "gone=4; Expires=Thu, 01 Jan 2015 00:00:00 GMT"},
                  "/",
                  {{59, "short=1; dated=2; both=3"}, {61, "dated=2; both=3"}, {121, "dated=2"}},
                  std::nullopt},
        StoreCase{"ExpiredCookieOrMaxAgeZeroDeletesTheStoredOne",
                  {"a=1", "b=2", "c=3", "a=x; Max-Age=0", "b=x; Expires=Thu, 01 Jan 2015 00:00:00 GMT"},
                  "/",
                  {{0, "c=3"}},
                  1u},
        // Longer path first; cookies of one path in the order they were first stored.
        StoreCase{"SameNameDomainAndPathReplacesTheOldCookie",
                  {"a=1", "b=2", "a=3", "a=4; Path=/p"},
                  "/p/q",
                  {{0, "a=4; a=3; b=2"}},
                  3u},
        StoreCase{"SecureOrEmptyCookiesAreNotSent", {"s=1; Secure", "e=", "ok=1", "no-pair"}, "/", {{0, "ok=1"}},
                  std::nullopt},
        // RFC 2965 lists, with the comma of an Expires date and of a Netscape value kept in place.
        StoreCase{"OneHeaderMayCarrySeveralCookies",
                  {"a=1; Version=1, b=\"x, y\"; Path=\"/\"", "c=3; Expires=Wed, 01 Jan 2031 00:00:00 GMT, d=4",
                   "list=p,q"},
                  "/",
                  {{0, "a=1; b=\"x, y\"; c=3; d=4; list=p,q"}},
                  std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

struct DateCase {
  const char* text;
  long long epoch_seconds;  // -1: not a date
};

class CookieDateTest : public ::testing::TestWithParam<DateCase> {};

TEST_P(CookieDateTest, ParsesEveryCommonForm) {
  const auto parsed = ParseCookieDate(GetParam().text);
  if (GetParam().epoch_seconds < 0) {
    EXPECT_FALSE(parsed.has_value()) << GetParam().text;
  } else {
    ASSERT_TRUE(parsed.has_value()) << GetParam().text;
    EXPECT_EQ(std::chrono::duration_cast<seconds>(parsed->time_since_epoch()).count(),
              GetParam().epoch_seconds)
        << GetParam().text;
  }
}

INSTANTIATE_TEST_SUITE_P(Dates, CookieDateTest,
                         ::testing::Values(DateCase{"Sun, 06 Nov 1994 08:49:37 GMT", 784111777},
                                           DateCase{"Sunday, 06-Nov-94 08:49:37 GMT", 784111777},
                                           DateCase{"Sun Nov  6 08:49:37 1994", 784111777},
                                           DateCase{"Sun, 06-Nov-1994 08:49:37 GMT", 784111777},
                                           DateCase{"Thu, 01 Jan 2015 00:00:00 GMT", 1420070400},
                                           DateCase{"Wed, 01 Jan 31 00:00:00 GMT", 1924992000},
                                           DateCase{"never", -1},
                                           DateCase{"Sun, 32 Nov 1994 08:49:37 GMT", -1},
                                           DateCase{"Sun, 06 Nov 1994 24:00:00 GMT", -1},
                                           DateCase{"Sun, 06 Nov 1994", -1}));

// "k=" and n bytes of value, built by appending (gcc 12 warns wrongly on a literal + std::string).
std::string CookieOfValueSize(std::size_t n) {
  std::string cookie = "k=";
  cookie.append(n, 'v');
  return cookie;
}

// prefix, the number and rest, built by appending as above.
std::string Cookie(const char* prefix, int number, const std::string& rest) {
  std::string text = prefix;
  text.append(std::to_string(number)).append(rest);
  return text;
}

struct IgnoredCase {
  const char* name;
  std::string set_cookie;
  bool kept;
};

class IgnoredCookieTest : public ::testing::TestWithParam<IgnoredCase> {};

// A name or value with a control character is ignored whole, as browsers do: sent back, a bare CR
// would start a request header line of the service's choosing. So is one over 4096 bytes.
TEST_P(IgnoredCookieTest, KeepsOnlyCookiesThatCanBeSentBackAsTheyCame) {
  CookieStore store;
  store.Receive(GetParam().set_cookie, "h.com", "/", kNow);
  EXPECT_EQ(store.Size(), GetParam().kept ? 1u : 0u);
  if (!GetParam().kept) {
    EXPECT_EQ(store.CookieHeader("h.com", "/", kNow), "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Received, IgnoredCookieTest,
    ::testing::Values(IgnoredCase{"BareCrInTheValue", "sid=abc\rX-Admin: 1; Path=/", false},
                      IgnoredCase{"LineFeedInTheValue", "sid=abc\nX-Admin: 1", false},
                      IgnoredCase{"ControlCharacterInTheName", "s\x01d=1", false},
                      IgnoredCase{"NulInTheValue", std::string("sid=a\0b", 7), false},
                      IgnoredCase{"DeleteInTheValue", "sid=a\x7F", false},
                      IgnoredCase{"TabInTheValue", "sid=a\tb", false},
                      IgnoredCase{"LargestAllowed", CookieOfValueSize(4095), true},
                      IgnoredCase{"OneByteTooLarge", CookieOfValueSize(4096), false},
                      IgnoredCase{"GbkBytesAreNoControls", "k=\xB1\xB1\xBE\xA9", true}),
    [](const auto& info) { return std::string(info.param.name); });

// The fiftieth cookie of a domain is the last: the next one pushes out the least recently used
// (stored or sent) of that domain, not of another.
TEST(CookieLimitTest, FiftyPerDomainLeastRecentlyUsedGoesFirst) {
  CookieStore store;
  store.Receive("other=1", "other.com", "/", kNow);
  for (int i = 0; i < 50; ++i) store.Receive(Cookie("c", i, "=v"), "h.com", "/", kNow);
  store.Receive("c0=again", "h.com", "/", kNow);  // c0 used again: c1 is now the oldest
  store.Receive("c50=v", "h.com", "/", kNow);
  const std::string header = store.CookieHeader("h.com", "/", kNow);
  EXPECT_NE(header.find("c0=again"), std::string::npos);
  EXPECT_EQ(header.find("c1="), std::string::npos);
  EXPECT_NE(header.find("c50=v"), std::string::npos);
  EXPECT_EQ(store.Size(), 51u);
  EXPECT_EQ(store.CookieHeader("other.com", "/", kNow), "other=1");

}

// Sending counts as use: a cookie sent since is kept over one stored later but never sent.
TEST(CookieLimitTest, ACookieSentIsUsed) {
  CookieStore store;
  store.Receive("a=1; Path=/a", "h.com", "/", kNow);
  store.Receive("b=1; Path=/b", "h.com", "/", kNow);
  for (int i = 0; i < 48; ++i) store.Receive(Cookie("f", i, "=v; Path=/f"), "h.com", "/", kNow);
  EXPECT_EQ(store.CookieHeader("h.com", "/a", kNow), "a=1");
  store.Receive("new=1; Path=/n", "h.com", "/", kNow);
  EXPECT_EQ(store.Size(), 50u);
  EXPECT_EQ(store.CookieHeader("h.com", "/a", kNow), "a=1");
  EXPECT_EQ(store.CookieHeader("h.com", "/b", kNow), "");
}

TEST(CookieLimitTest, ThreeThousandInAllLeastRecentlyUsedGoesFirst) {
  CookieStore store;
  for (int d = 0; d < 60; ++d) {
    for (int i = 0; i < 50; ++i) {
      store.Receive(Cookie("c", i, "=v"), Cookie("d", d, ".com"), "/", kNow);
    }
  }
  ASSERT_EQ(store.Size(), 3000u);
  store.CookieHeader("d0.com", "/", kNow);  // d0's cookies used: d1's c0 is now the oldest
  store.Receive("new=v", "d60.com", "/", kNow);
  EXPECT_EQ(store.Size(), 3000u);
  EXPECT_EQ(store.CookieHeader("d1.com", "/", kNow).find("c0="), std::string::npos);
  EXPECT_NE(store.CookieHeader("d0.com", "/", kNow).find("c0="), std::string::npos);
  EXPECT_EQ(store.CookieHeader("d60.com", "/", kNow), "new=v");
}

// Cookies of the host and of its parent domain together could pass what a request can carry:
// the header stops short of its limit, the longer paths first.
TEST(CookieLimitTest, CookieHeaderNeverPassesItsLimit) {
  CookieStore store;
  const std::string value(4000, 'v');
  for (int i = 0; i < 50; ++i) {
    store.Receive(Cookie("p", i, "=" + value + "; Domain=example.com"), "a.example.com", "/", kNow);
    store.Receive(Cookie("h", i, "=" + value), "a.example.com", "/", kNow);
  }
  ASSERT_EQ(store.Size(), 100u);
  const std::string header = store.CookieHeader("a.example.com", "/", kNow);
  EXPECT_LE(header.size(), CookieStore::kMaxCookieHeaderBytes);
  EXPECT_GT(header.size(), CookieStore::kMaxCookieHeaderBytes - 4100);
}

}  // namespace
}  // namespace morvane
