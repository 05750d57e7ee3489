#include "web/form_post_client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/scripted_server.h"
#include "web/text_primitives.h"

namespace morvane {
namespace {

using test::MakeReply;
using test::ScriptedReply;
using test::ScriptedServer;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr char kUserAgent[] = "Mozilla/3.0 (compatible; Indy Library)";

// The request head the client must write, byte for byte.
std::string ExpectedHead(std::string_view target, std::size_t length, std::string_view host,
                         std::string_view referer, std::string_view cookie = {}) {
  std::string head = "POST " + std::string(target) + " HTTP/1.0\r\n";
  head += "Connection: keep-alive\r\n";
  head += "Content-Type: application/x-www-form-urlencoded\r\n";
  head += "Content-Length: " + std::to_string(length) + "\r\n";
  head += "Host: " + std::string(host) + "\r\n";
  head += "Accept: text/html, */*\r\n";
  head += "Referer: " + std::string(referer) + "\r\n";
  head += "User-Agent: " + std::string(kUserAgent) + "\r\n";
  if (!cookie.empty()) head += "Cookie: " + std::string(cookie) + "\r\n";
  head += "\r\n";
  return head;
}

// The value of a request header, or "<none>".
std::string HeaderOf(const std::string& request, std::string_view name) {
  const std::string key = "\r\n" + std::string(name) + ": ";
  const std::size_t at = request.find(key);
  if (at == std::string::npos) return "<none>";
  const std::size_t start = at + key.size();
  return request.substr(start, request.find("\r\n", start) - start);
}

std::string RequestLine(const std::string& request) { return request.substr(0, request.find("\r\n")); }

std::string BodyOf(const std::string& request) { return request.substr(request.find("\r\n\r\n") + 4); }

std::string Redirect(std::string_view location, std::string_view status = "302 Found") {
  return MakeReply("moved", status, "Location: " + std::string(location) + "\r\n");
}

class FormPostClientTest : public ::testing::Test {
 protected:
  std::string Host() const { return "127.0.0.1:" + std::to_string(server_.Port()); }
  std::string Url(std::string_view path) const { return server_.BaseUrl() + std::string(path); }

  ScriptedServer server_;
  FormPostClient client_;
};

TEST_F(FormPostClientTest, WritesTheRequestByteForByte) {
  server_.Enqueue({MakeReply("answer")});
  const std::string url = Url("/TrainQuery/iframeLeftTicketByStation.jsp?x=1");
  EXPECT_EQ(client_.PostForm("a=%41&b=2", url), "answer");

  const std::vector<std::string> requests = server_.Requests();
  ASSERT_EQ(requests.size(), 1u);
  // The ephemeral port is never 80, so Host carries it.
  EXPECT_EQ(requests[0], ExpectedHead("/TrainQuery/iframeLeftTicketByStation.jsp?x=1", 9, Host(), url) +
                             "a=%41&b=2");
}

TEST_F(FormPostClientTest, EmptyBodyIsSentWithContentLengthZero) {
  const std::string url = Url("/lieche/checi.php?checi=");
  EXPECT_EQ(client_.PostForm("", url), "ok");
  const std::vector<std::string> requests = server_.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0], ExpectedHead("/lieche/checi.php?checi=", 0, Host(), url));
}

struct AnswerCase {
  const char* name;
  std::string reply;
  std::string expected;  // working text
};

class PostAnswerBodyTest : public FormPostClientTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(PostAnswerBodyTest, ReturnsTheDecodedBody) {
  server_.Enqueue({GetParam().reply});
  EXPECT_EQ(client_.PostForm("q=1", Url("/a")), GetParam().expected);
}

const std::string kLongValue(16384 - std::string_view("X-Long: ").size(), 'v');

INSTANTIATE_TEST_SUITE_P(
    Shapes, PostAnswerBodyTest,
    ::testing::Values(
        AnswerCase{"ContentLength", MakeReply("hello world"), "hello world"},
        AnswerCase{"NoContent", "HTTP/1.1 204 No Content\r\n\r\n", ""},
        AnswerCase{"EarlyClose", "HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\nabcd", "abcd"},
        AnswerCase{"Chunked",
                   "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                   "5\r\nhello\r\n7\r\n, world\r\n0\r\n\r\n",
                   "hello, world"},
        AnswerCase{"UntilClose", "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\nto the end", "to the end"},
        AnswerCase{"ContinueSkipped",
                   "HTTP/1.1 100 Continue\r\n\r\n" + MakeReply("after continue"), "after continue"},
        AnswerCase{"OtherSuccessStatus", MakeReply("made", "201 Created"), "made"},
        // A head line of exactly 16384 bytes, not counting its CR LF, is still read.
        AnswerCase{"HeadLineAtLimit", MakeReply("long head", "200 OK", "X-Long: " + kLongValue + "\r\n"),
                   "long head"},
        AnswerCase{"Utf8Chinese", MakeReply("\xE5\x8C\x97\xE4\xBA\xAC"), "\xB1\xB1\xBE\xA9"},
        // GBK is not UTF-8: the answer decodes to the empty text, without failure.
        AnswerCase{"GbkBody", MakeReply("\xB1\xB1\xBE\xA9"), ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct FailureCase {
  const char* name;
  std::string reply;
  std::string text;  // what() must contain this
  PostFailureKind kind = PostFailureKind::kStatus;
};

class PostStatusFailureTest : public FormPostClientTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(PostStatusFailureTest, FailsWithTheExpectedText) {
  server_.Enqueue({GetParam().reply});
  try {
    client_.PostForm("q=1", Url("/a"));
    FAIL() << "no failure";
  } catch (const PostFailure& failure) {
    EXPECT_THAT(failure.what(), HasSubstr(GetParam().text));
    EXPECT_EQ(failure.Kind(), GetParam().kind);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Statuses, PostStatusFailureTest,
    ::testing::Values(
        FailureCase{"NotFound", "HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\nnop",
                    "HTTP/1.1 404 Not Found"},
        FailureCase{"Unauthorized",
                    "HTTP/1.0 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"x\"\r\n\r\n",
                    "HTTP/1.0 401 Unauthorized"},
        FailureCase{"ProxyAuth", MakeReply("", "407 Proxy Authentication Required"),
                    "HTTP/1.0 407 Proxy Authentication Required"},
        FailureCase{"NotModified", "HTTP/1.0 304 Not Modified\r\n\r\n", "HTTP/1.0 304 Not Modified"},
        FailureCase{"ServerError", MakeReply("oops", "500 Internal Server Error"),
                    "HTTP/1.0 500 Internal Server Error"},
        // A redirect status without a Location has nowhere to go.
        FailureCase{"RedirectWithoutLocation", "HTTP/1.0 302 Found\r\n\r\n", "HTTP/1.0 302 Found"},
        FailureCase{"HeadLineOverLimit",
                    MakeReply("x", "200 OK", "X-Long: " + kLongValue + "v\r\n"), "16384", PostFailureKind::kOther}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FormPostClientTest, StatusFailureTextIsExactlyTheStatusLine) {
  server_.Enqueue({"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"});
  try {
    client_.PostForm("", Url("/missing"));
    FAIL() << "no failure";
  } catch (const PostFailure& failure) {
    EXPECT_STREQ(failure.what(), "HTTP/1.1 404 Not Found");
  }
}

TEST_F(FormPostClientTest, RefusedConnectionFailsWithReadableText) {
  const std::string url = "http://127.0.0.1:" + std::to_string(test::UnusedLoopbackPort()) + "/a";
  try {
    client_.PostForm("q=1", url);
    FAIL() << "no failure";
  } catch (const PostFailure& failure) {
    EXPECT_THAT(failure.what(), HasSubstr("onnect"));
    EXPECT_EQ(failure.Kind(), PostFailureKind::kUnreachable);
  }
}

// An answer that drips in slower than the time limit allows.
TEST(FormPostClientTimeTest, AnswerPastTheTimeLimitFailsAsTimedOut) {
  test::ScriptedServer server;
  ScriptedReply drip{"HTTP/1.0 200 OK\r\nContent-Length: 100000\r\n\r\n"};
  drip.endless = true;
  drip.drip = std::chrono::milliseconds(100);
  server.Enqueue(drip);
  FormPostClientOptions options;
  options.total_timeout = std::chrono::milliseconds(300);
  FormPostClient client(options);
  try {
    client.PostForm("", server.BaseUrl() + "/a");
    FAIL() << "no failure";
  } catch (const PostFailure& failure) {
    EXPECT_EQ(failure.Kind(), PostFailureKind::kTimedOut) << failure.what();
  }
}

TEST_F(FormPostClientTest, OnlyPlainHttpIsSpoken) {
  for (const std::string& url : {"https://127.0.0.1:" + std::to_string(server_.Port()) + "/a",
                                 "ftp://127.0.0.1:" + std::to_string(server_.Port()) + "/a"}) {
    EXPECT_THROW(client_.PostForm("q=1", url), PostFailure) << url;
  }
  EXPECT_TRUE(server_.Requests().empty());
}

TEST_F(FormPostClientTest, StaysUsableAfterAFailure) {
  server_.Enqueue({MakeReply("", "200 OK", "Set-Cookie: sid=7\r\n")});
  server_.Enqueue({MakeReply("gone", "404 Not Found")});
  EXPECT_EQ(client_.PostForm("", Url("/a")), "");
  EXPECT_THROW(client_.PostForm("", Url("/a")), PostFailure);
  EXPECT_EQ(client_.PostForm("", Url("/a")), "ok");

  const std::vector<std::string> requests = server_.Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(HeaderOf(requests[2], "Cookie"), "sid=7");
}

// The request target is the path and query as the caller built them: dot segments stay, and a
// blank goes out as a blank (encoding outside text is the builder's job).
TEST_F(FormPostClientTest, RequestLineCarriesThePathAsBuilt) {
  const std::pair<const char*, const char*> cases[] = {
      {"/TrainQuery/../x/./y.jsp", "POST /TrainQuery/../x/./y.jsp HTTP/1.0"},
      {"/a//b?x=1&y=%E5%8C%97", "POST /a//b?x=1&y=%E5%8C%97 HTTP/1.0"},
      {"/lieche/checi.php?checi=K 1", "POST /lieche/checi.php?checi=K 1 HTTP/1.0"},
  };
  for (const auto& [path, line] : cases) {
    server_.Enqueue({MakeReply("ok")});
    EXPECT_EQ(client_.PostForm("", Url(path)), "ok") << path;
    EXPECT_EQ(RequestLine(server_.Requests().back()), line);
  }
}

// Credentials in an address never become an Authorization header, whether the caller's address
// or a redirect's Location carries them.
TEST_F(FormPostClientTest, NoCredentialsAreEverSent) {
  const std::string with_user = "http://user:secret@127.0.0.1:" + std::to_string(server_.Port());
  server_.Enqueue({Redirect(with_user + "/b")});
  server_.Enqueue({MakeReply("done")});
  EXPECT_EQ(client_.PostForm("q=1", with_user + "/a"), "done");

  const std::vector<std::string> requests = server_.Requests();
  ASSERT_EQ(requests.size(), 2u);
  for (const std::string& request : requests) {
    EXPECT_EQ(HeaderOf(request, "Authorization"), "<none>");
    EXPECT_EQ(HeaderOf(request, "Host"), Host());
    EXPECT_EQ(request.find("secret"), std::string::npos) << request;
  }
}

// Redirects.

TEST_F(FormPostClientTest, RedirectPostsTheSameBodyToARelativeLocation) {
  server_.Enqueue({Redirect("/next.jsp?step=2")});
  server_.Enqueue({Redirect("third.jsp", "301 Moved Permanently")});
  server_.Enqueue({MakeReply("arrived")});
  const std::string url = Url("/dir/first.jsp");
  EXPECT_EQ(client_.PostForm("k=v", url), "arrived");

  const std::vector<std::string> requests = server_.Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[1], ExpectedHead("/next.jsp?step=2", 3, Host(), url) + "k=v");
  EXPECT_EQ(requests[2], ExpectedHead("/third.jsp", 3, Host(), url) + "k=v");
}

TEST_F(FormPostClientTest, RedirectToAnAbsoluteLocationFollowsItsHost) {
  ScriptedServer other;
  server_.Enqueue({Redirect(other.BaseUrl() + "/elsewhere")});
  other.Enqueue({MakeReply("there")});
  const std::string url = Url("/start");
  EXPECT_EQ(client_.PostForm("k=v", url), "there");

  const std::vector<std::string> requests = other.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0],
            ExpectedHead("/elsewhere", 3, "127.0.0.1:" + std::to_string(other.Port()), url) + "k=v");
}

// Where each request of the last post went, whatever host the URL or a Location named.
TEST_F(FormPostClientTest, LastPeersNameTheAddressOfEveryRequest) {
  ScriptedServer other("127.0.0.2");
  server_.Enqueue({Redirect(other.BaseUrl() + "/b")});
  other.Enqueue({Redirect("http://localhost:" + std::to_string(server_.Port()) + "/c")});
  EXPECT_EQ(client_.PostForm("", Url("/a")), "ok");
  EXPECT_EQ(client_.LastPeers(), (std::vector<std::string>{"127.0.0.1", "127.0.0.2", "127.0.0.1"}));

  other.Enqueue({MakeReply("busy", "503 Service Unavailable")});
  EXPECT_THROW(client_.PostForm("", other.BaseUrl() + "/d"), PostFailure);
  EXPECT_EQ(client_.LastPeers(), std::vector<std::string>{"127.0.0.2"});

  EXPECT_THROW(client_.PostForm("", "http://127.0.0.1:" + std::to_string(test::UnusedLoopbackPort()) + "/"),
               PostFailure);
  EXPECT_TRUE(client_.LastPeers().empty());
}

TEST_F(FormPostClientTest, SuccessStatusWithLocationIsARedirect) {
  server_.Enqueue({MakeReply("not this", "200 OK", "Location: /real\r\n")});
  server_.Enqueue({MakeReply("real")});
  EXPECT_EQ(client_.PostForm("", Url("/a")), "real");
  ASSERT_EQ(server_.Requests().size(), 2u);
  EXPECT_EQ(RequestLine(server_.Requests()[1]), "POST /real HTTP/1.0");
}

struct RedirectChainCase {
  int redirects;
  std::string expected;
};

class PostRedirectChainTest : public FormPostClientTest,
                          public ::testing::WithParamInterface<RedirectChainCase> {};

TEST_P(PostRedirectChainTest, FollowsAtMostFourteenRedirects) {
  for (int i = 0; i < GetParam().redirects; ++i) server_.Enqueue({Redirect("/hop" + std::to_string(i))});
  server_.Enqueue({MakeReply("final")});
  EXPECT_EQ(client_.PostForm("b=1", Url("/a")), GetParam().expected);
  const std::vector<std::string> requests = server_.Requests();
  ASSERT_EQ(requests.size(), static_cast<std::size_t>(std::min(GetParam().redirects + 1, 15)));
  EXPECT_EQ(BodyOf(requests.back()), "b=1");
}

// Fourteen redirects end at the fifteenth answer; a fifteenth redirect gives the empty text.
INSTANTIATE_TEST_SUITE_P(Chains, PostRedirectChainTest,
                         ::testing::Values(RedirectChainCase{14, "final"}, RedirectChainCase{15, ""}));

TEST_F(FormPostClientTest, RedirectToAnotherSchemeFails) {
  server_.Enqueue({Redirect("https://127.0.0.1:" + std::to_string(server_.Port()) + "/secure")});
  EXPECT_THROW(client_.PostForm("", Url("/a")), PostFailure);
  EXPECT_EQ(server_.Requests().size(), 1u);
}

// Dropped bodies are read for a bounded time only: a server that keeps the connection open
// after a partial body does not hold the client.
TEST(FormPostClientWaitTest, DroppedBodiesAreReadForABoundedTime) {
  ScriptedServer server;
  FormPostClientOptions options;
  options.redirect_body_wait = std::chrono::milliseconds(50);
  options.failure_body_wait = std::chrono::milliseconds(50);
  FormPostClient client(options);
  const std::chrono::minutes forever(10);
  server.Enqueue({"HTTP/1.0 302 Found\r\nLocation: /b\r\nContent-Length: 100\r\n\r\npart", true, forever});
  server.Enqueue({"HTTP/1.0 500 Busy\r\nContent-Length: 100\r\n\r\npart", true, forever});
  try {
    client.PostForm("", server.BaseUrl() + "/a");
    FAIL() << "no failure";
  } catch (const PostFailure& failure) {
    EXPECT_STREQ(failure.what(), "HTTP/1.0 500 Busy");
  }
  EXPECT_EQ(server.Requests().size(), 2u);
}

// Cancelling from another thread.

struct CancelCase {
  const char* name;
  ScriptedReply reply;
};

class PostCancelTest : public FormPostClientTest, public ::testing::WithParamInterface<CancelCase> {};

// The cancel comes once the request has arrived: while the server holds its answer back, or in
// the middle of a body that runs until the connection closes (a shut-down socket also reads as
// that end, which must not pass for the whole answer).
TEST_P(PostCancelTest, EndsTheRunningPostWithoutAnAnswer) {
  server_.Enqueue(GetParam().reply);
  PostCancel cancel;
  std::thread canceller([&] {
    while (server_.Requests().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    cancel.Cancel();
  });
  EXPECT_THROW(client_.PostForm("a=1", Url("/slow"), &cancel), PostCancelled);
  canceller.join();
  server_.Release();

  PostCancel fresh;
  EXPECT_EQ(client_.PostForm("", Url("/a"), &fresh), "ok");
}

INSTANTIATE_TEST_SUITE_P(
    Cancel, PostCancelTest,
    ::testing::Values(CancelCase{"WhileTheAnswerIsHeld", {MakeReply("late"), true, {}, true}},
                      CancelCase{"InABodyReadUntilClose",
                                 {"HTTP/1.0 200 OK\r\n\r\npart", true, std::chrono::minutes(10)}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FormPostClientTest, CancelledBeforeTheStartSendsNothing) {
  PostCancel cancel;
  cancel.Cancel();
  EXPECT_THROW(client_.PostForm("a=1", Url("/a"), &cancel), PostCancelled);
  EXPECT_TRUE(server_.Requests().empty());
}

// Cookies.

TEST_F(FormPostClientTest, CookiesGoBackOnTheSameClientOnly) {
  server_.Enqueue({MakeReply("", "200 OK", "Set-Cookie: sid=abc; Path=/\r\n")});
  const std::string url = Url("/a");
  client_.PostForm("", url);
  client_.PostForm("n=1", url);
  FormPostClient second;
  second.PostForm("", url);

  const std::vector<std::string> requests = server_.Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(HeaderOf(requests[0], "Cookie"), "<none>");
  EXPECT_EQ(requests[1], ExpectedHead("/a", 3, Host(), url, "sid=abc") + "n=1");
  EXPECT_EQ(HeaderOf(requests[2], "Cookie"), "<none>");
}

TEST_F(FormPostClientTest, CookiesAreOrderedByLongerPathFirst) {
  server_.Enqueue({MakeReply("", "200 OK",
                             "Set-Cookie: a=1; Path=/\r\n"
                             "Set-Cookie: b=2; Path=/x/y\r\n"
                             "Set-Cookie2: c=3; Path=\"/x\"; Version=1\r\n"
                             "Set-Cookie: d=4; Path=/other\r\n")});
  client_.PostForm("", Url("/"));
  client_.PostForm("", Url("/x/y/z.jsp"));
  ASSERT_EQ(server_.Requests().size(), 2u);
  EXPECT_EQ(HeaderOf(server_.Requests()[1], "Cookie"), "b=2; c=3; a=1");
}

TEST_F(FormPostClientTest, CookieOfAForeignDomainIsDropped) {
  server_.Enqueue({MakeReply("", "200 OK",
                             "Set-Cookie: foreign=1; Domain=example.com; Path=/\r\n"
                             "Set-Cookie: own=2; Path=/\r\n")});
  client_.PostForm("", Url("/"));
  client_.PostForm("", Url("/"));
  EXPECT_EQ(HeaderOf(server_.Requests()[1], "Cookie"), "own=2");
}

TEST_F(FormPostClientTest, CookieSetByARedirectGoesWithTheRedirectedRequest) {
  server_.Enqueue({"HTTP/1.0 302 Found\r\nSet-Cookie: step=1; Path=/\r\nLocation: /b\r\n\r\n"});
  EXPECT_EQ(client_.PostForm("", Url("/a")), "ok");
  ASSERT_EQ(server_.Requests().size(), 2u);
  EXPECT_EQ(HeaderOf(server_.Requests()[1], "Cookie"), "step=1");
}

TEST_F(FormPostClientTest, CookieDoesNotFollowARedirectToAnotherHost) {
  // "localhost" is another host name than 127.0.0.1, even on the same machine.
  server_.Enqueue({MakeReply("", "200 OK", "Set-Cookie: sid=1; Path=/\r\n")});
  client_.PostForm("", Url("/a"));
  server_.Enqueue({Redirect("http://localhost:" + std::to_string(server_.Port()) + "/b")});
  EXPECT_EQ(client_.PostForm("", Url("/a")), "ok");

  const std::vector<std::string> requests = server_.Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(HeaderOf(requests[1], "Cookie"), "sid=1");
  EXPECT_EQ(HeaderOf(requests[2], "Host"), "localhost:" + std::to_string(server_.Port()));
  EXPECT_THAT(requests[2], Not(HasSubstr("Cookie:")));
}

// The body limit.

struct LimitCase {
  const char* name;
  std::string reply;
  bool fails;
};

class PostBodyLimitTest : public ::testing::TestWithParam<LimitCase> {};

TEST_P(PostBodyLimitTest, AnswerAboveTheLimitFails) {
  ScriptedServer server;
  FormPostClientOptions options;
  options.max_body_bytes = 16;
  FormPostClient client(options);
  server.Enqueue({GetParam().reply});
  if (GetParam().fails) {
    try {
      client.PostForm("", server.BaseUrl() + "/");
      FAIL() << "no failure";
    } catch (const PostFailure& failure) {
      EXPECT_THAT(failure.what(), HasSubstr("larger than 16 bytes"));
    }
  } else {
    EXPECT_EQ(client.PostForm("", server.BaseUrl() + "/"), std::string(16, 'x'));
  }
  // The client goes on after the failure.
  EXPECT_EQ(client.PostForm("", server.BaseUrl() + "/"), "ok");
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, PostBodyLimitTest,
    ::testing::Values(LimitCase{"AtLimit", MakeReply(std::string(16, 'x')), false},
                      LimitCase{"OverLimit", MakeReply(std::string(17, 'x')), true},
                      LimitCase{"OverLimitUntilClose", "HTTP/1.0 200 OK\r\n\r\n" + std::string(40000, 'x'), true},
                      LimitCase{"OverLimitChunked",
                                "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n11\r\n" +
                                    std::string(17, 'x') + "\r\n0\r\n\r\n",
                                true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace morvane
