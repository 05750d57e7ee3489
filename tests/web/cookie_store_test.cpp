#include "web/cookie_store.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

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

TEST(CookieStoreTest, ExpiryAndMaxAge) {
  CookieStore store;
  store.Receive("short=1; Max-Age=60", "h.com", "/", kNow);
  store.Receive("dated=2; Expires=Wed, 01 Jan 2031 00:00:00 GMT", "h.com", "/", kNow);
  // Max-Age wins over an Expires date in the past.
  store.Receive("both=3; Expires=Thu, 01 Jan 2015 00:00:00 GMT; Max-Age=120", "h.com", "/", kNow);
  store.Receive("gone=4; Expires=Thu, 01 Jan 2015 00:00:00 GMT", "h.com", "/", kNow);
  EXPECT_EQ(store.CookieHeader("h.com", "/", kNow + seconds(59)), "short=1; dated=2; both=3");
  EXPECT_EQ(store.CookieHeader("h.com", "/", kNow + seconds(61)), "dated=2; both=3");
  EXPECT_EQ(store.CookieHeader("h.com", "/", kNow + seconds(121)), "dated=2");
}

TEST(CookieStoreTest, ExpiredCookieOrMaxAgeZeroDeletesTheStoredOne) {
  CookieStore store;
  store.Receive("a=1", "h.com", "/", kNow);
  store.Receive("b=2", "h.com", "/", kNow);
  store.Receive("c=3", "h.com", "/", kNow);
  store.Receive("a=x; Max-Age=0", "h.com", "/", kNow);
  store.Receive("b=x; Expires=Thu, 01 Jan 2015 00:00:00 GMT", "h.com", "/", kNow);
  EXPECT_EQ(store.CookieHeader("h.com", "/", kNow), "c=3");
  EXPECT_EQ(store.Size(), 1u);
}

TEST(CookieStoreTest, SameNameDomainAndPathReplacesTheOldCookie) {
  CookieStore store;
  store.Receive("a=1", "h.com", "/", kNow);
  store.Receive("b=2", "h.com", "/", kNow);
  store.Receive("a=3", "h.com", "/", kNow);
  store.Receive("a=4; Path=/p", "h.com", "/", kNow);
  // Longer path first; cookies of one path in the order they were first stored.
  EXPECT_EQ(store.CookieHeader("h.com", "/p/q", kNow), "a=4; a=3; b=2");
  EXPECT_EQ(store.Size(), 3u);
}

TEST(CookieStoreTest, SecureOrEmptyCookiesAreNotSent) {
  CookieStore store;
  store.Receive("s=1; Secure", "h.com", "/", kNow);
  store.Receive("e=", "h.com", "/", kNow);
  store.Receive("ok=1", "h.com", "/", kNow);
  store.Receive("no-pair", "h.com", "/", kNow);
  EXPECT_EQ(store.CookieHeader("h.com", "/", kNow), "ok=1");
}

TEST(CookieStoreTest, OneHeaderMayCarrySeveralCookies) {
  CookieStore store;
  // RFC 2965 lists, with the comma of an Expires date and of a Netscape value kept in place.
  store.Receive("a=1; Version=1, b=\"x, y\"; Path=\"/\"", "h.com", "/", kNow);
  store.Receive("c=3; Expires=Wed, 01 Jan 2031 00:00:00 GMT, d=4", "h.com", "/", kNow);
  store.Receive("list=p,q", "h.com", "/", kNow);
  EXPECT_EQ(store.CookieHeader("h.com", "/", kNow), "a=1; b=\"x, y\"; c=3; d=4; list=p,q");
}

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

}  // namespace
}  // namespace morvane
