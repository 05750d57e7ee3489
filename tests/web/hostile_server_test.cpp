// What a hostile or broken server can do to the client: each case ends in a defined outcome, in
// bounded time and memory, and the client stays usable.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/scripted_server.h"
#include "web/cookie_store.h"
#include "web/form_post_client.h"

namespace morvane {
namespace {

using test::MakeReply;
using test::ScriptedReply;
using test::ScriptedServer;
using ::testing::HasSubstr;

struct HostileCase {
  const char* name;
  ScriptedReply reply;
  const char* failure;  // a part of the failure's text; nullptr: a defined success
};

class HostileServerTest : public ::testing::TestWithParam<HostileCase> {};

const std::string kChunkedHead = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";

TEST_P(HostileServerTest, EndsInADefinedOutcome) {
  ScriptedServer server;
  FormPostClientOptions options;
  options.max_body_bytes = 1 << 20;
  FormPostClient client(options);
  server.Enqueue(GetParam().reply);
  const auto started = std::chrono::steady_clock::now();
  if (GetParam().failure == nullptr) {
    EXPECT_NO_THROW(client.PostForm("a=1", server.BaseUrl() + "/a"));
  } else {
    try {
      const std::string answer = client.PostForm("a=1", server.BaseUrl() + "/a");
      ADD_FAILURE() << "taken as an answer of " << answer.size() << " bytes";
    } catch (const PostFailure& failure) {
      EXPECT_THAT(failure.what(), HasSubstr(GetParam().failure));
    }
  }
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
  // The client goes on.
  EXPECT_EQ(client.PostForm("", server.BaseUrl() + "/b"), "ok");
}

std::string ManyHeaderLines(int count, const std::string& line) {
  std::string reply = "HTTP/1.0 200 OK\r\n";
  for (int i = 0; i < count; ++i) reply += line + std::to_string(i) + "=v\r\n";
  return reply + "Content-Length: 2\r\n\r\nok";
}

INSTANTIATE_TEST_SUITE_P(
    Client, HostileServerTest,
    ::testing::Values(
        HostileCase{"BodyThatNeverEnds", {"HTTP/1.0 200 OK\r\n\r\n", true, {}, false, true}, "larger than 1048576 bytes"},
        // A chunked answer cut inside a chunk is a failure, never an empty or partial success.
        HostileCase{"ResetInAChunk", {kChunkedHead + "10\r\nabc", true, {}, false, false, true}, ""},
        HostileCase{"CloseInAChunk", {kChunkedHead + "10\r\nabc"}, ""},
        HostileCase{"CloseBeforeTheLastChunk", {kChunkedHead + "3\r\nabc\r\n"}, ""},
        HostileCase{"ChunkSizeNotHexadecimal", {kChunkedHead + "zz\r\nabc\r\n0\r\n\r\n"}, ""},
        HostileCase{"ResetBeforeTheHead", {"HTTP/1.0 2", true, {}, false, false, true}, ""},
        HostileCase{"ThreeThousandCookies", {ManyHeaderLines(3000, "Set-Cookie: c")}, nullptr},
        HostileCase{"TenThousandCookies", {ManyHeaderLines(10000, "Set-Cookie: c")}, nullptr},
        // Refused with a clear text: the head is larger than the client reads.
        HostileCase{"HundredThousandHeaderLines", {ManyHeaderLines(100000, "X-Filler: ")}, "Too large response headers"},
        HostileCase{"RedirectToHttps", {MakeReply("", "302 Found", "Location: https://127.0.0.1:1/x\r\n")}, "https"},
        HostileCase{"RedirectToFtp", {MakeReply("", "302 Found", "Location: ftp://127.0.0.1:1/x\r\n")}, "ftp"},
        HostileCase{"LocationThatIsNoUrl", {MakeReply("", "302 Found", "Location: http://[::1\r\n")}, "Invalid URL"}),
    [](const auto& info) { return std::string(info.param.name); });

// The Cookie header of a request, without its line end; empty when there is none.
std::string CookieLine(const std::string& request) {
  const std::size_t cookie = request.find("\r\nCookie: ");
  if (cookie == std::string::npos) return {};
  return request.substr(cookie + 2, request.find("\r\n", cookie + 2) - cookie - 2);
}

// A host keeps its fifty most recent cookies, as browsers do, not all it sends.
TEST(HostileCookiesTest, ThreeThousandCookiesOfOneHostKeepTheLatestFifty) {
  ScriptedServer server;
  FormPostClient client;
  server.Enqueue({ManyHeaderLines(3000, "Set-Cookie: c")});
  client.PostForm("", server.BaseUrl() + "/a");
  client.PostForm("", server.BaseUrl() + "/a");
  const std::string header = CookieLine(server.Requests()[1]);
  EXPECT_EQ(std::count(header.begin(), header.end(), '='), 50);
  EXPECT_THAT(header, HasSubstr("c2999=v"));
  EXPECT_THAT(header, ::testing::Not(HasSubstr("c2949=v")));
}

// Four answers of seventy 4 KB cookies: every later post still goes out, its Cookie header within
// what a request can carry.
TEST(HostileCookiesTest, ManyLargeCookiesNeverStopThePosts) {
  ScriptedServer server;
  FormPostClient client;
  for (int answer = 0; answer < 4; ++answer) {
    std::string head;
    for (int i = 0; i < 70; ++i) {
      head += "Set-Cookie: a" + std::to_string(answer) + "x" + std::to_string(i) + "=" + std::string(4000, 'v') + "\r\n";
    }
    server.Enqueue({MakeReply("ok", "200 OK", head)});
    EXPECT_EQ(client.PostForm("", server.BaseUrl() + "/a"), "ok");
  }
  EXPECT_EQ(client.PostForm("", server.BaseUrl() + "/a"), "ok");
  EXPECT_LE(CookieLine(server.Requests().back()).size(), std::string("Cookie: ").size() + CookieStore::kMaxCookieHeaderBytes);
}

// A bare CR in a cookie would start a header line of the service's choosing in the next request.
TEST(HostileCookiesTest, BareCrInACookieNeverReachesTheNextRequest) {
  ScriptedServer server;
  FormPostClient client;
  server.Enqueue({MakeReply("ok", "200 OK", "Set-Cookie: sid=abc\rX-Admin: 1; Path=/\r\nSet-Cookie: plain=1\r\n")});
  client.PostForm("", server.BaseUrl() + "/a");
  client.PostForm("", server.BaseUrl() + "/a");
  const std::string request = server.Requests()[1];
  EXPECT_EQ(CookieLine(request), "Cookie: plain=1");
  EXPECT_EQ(request.find("X-Admin"), std::string::npos);
  EXPECT_EQ(request.find('\r', request.find("\r\nCookie: ") + 2), request.find("\r\n", request.find("\r\nCookie: ") + 2));
}

// An address with a line break (from whatever source) fails before anything is sent: neither
// the request line nor the Referer header may carry it.
TEST(HostileCookiesTest, ControlCharactersInTheAddressNeverGoOut) {
  ScriptedServer server;
  FormPostClient client;
  for (const std::string tail : {"/a\r\nX-Admin: 1", "/a?b=\r\nX-Admin: 1", "/a\x01", "/a#\n"}) {
    EXPECT_THROW(client.PostForm("", server.BaseUrl() + tail), PostFailure) << tail;
  }
  EXPECT_TRUE(server.Requests().empty());
}

// 127.0.0.1 and 127.0.0.2 are different hosts: a cookie of one never goes to the other, also not
// after a redirect.
TEST(HostileCookiesTest, CookieStaysWithItsHostAcrossARedirect) {
  ScriptedServer first("127.0.0.1");
  ScriptedServer second("127.0.0.2");
  FormPostClient client;
  first.Enqueue({MakeReply("", "302 Found", "Set-Cookie: sid=1\r\nLocation: " + second.BaseUrl() + "/b\r\n")});
  second.Enqueue({MakeReply("", "302 Found", "Set-Cookie: other=2; Domain=127.0.0.1\r\nLocation: " + first.BaseUrl() + "/c\r\n")});
  first.Enqueue({MakeReply("done")});
  EXPECT_EQ(client.PostForm("", first.BaseUrl() + "/a"), "done");
  ASSERT_EQ(second.Requests().size(), 1u);
  EXPECT_EQ(second.Requests()[0].find("Cookie:"), std::string::npos);
  ASSERT_EQ(first.Requests().size(), 2u);
  EXPECT_THAT(first.Requests()[1], HasSubstr("\r\nCookie: sid=1\r\n"));
}

}  // namespace
}  // namespace morvane
