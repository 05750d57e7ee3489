// The demo service against slow and hostile clients, spoken to over raw sockets so that a test
// can send what no well-behaved client would.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "demo_service/demo_routes.h"
#include "demo_service/demo_service.h"
#include "demo_service/form_fields.h"
#include "queries/agency_query.h"
#include "queries/ticket_service.h"
#include "web/text_primitives.h"

namespace morvane::demo {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The service answers a form in milliseconds. This leaves room for a loaded machine and still
// stays below the five seconds for which slow clients used to hold every worker.
constexpr auto kPromptly = 3s;
// How long a test waits on a socket before it calls the service stuck. Slow clients that each
// held a worker for ten seconds kept a query behind them waiting longer than this.
constexpr auto kPatience = 12s;
// Far more than the service has workers.
constexpr int kSlowClients = 64;
// Must equal the limit the service enforces, since the cases below send bodies of exactly this
// size and one byte more. The literal 65537 and the hexadecimal chunk size 10001 in those cases
// are this value plus one, and have to change with it.
constexpr std::size_t kBodyLimit = 64 * 1024;

const std::string kPath(kSellTicketStationPath);

// A form whose answer is a page of several rows, long enough to cut into ranges.
const std::string& Form() {
  // Built once, on first use, and then shared. The station names are converted from UTF-8 first,
  // because the form body is built from ANSI text.
  static const std::string form = BuildAgencyBody(AnsiFromUtf8("河北"), AnsiFromUtf8("秦皇岛"));
  return form;
}

// Computes the expected page by calling the route's handler directly, without HTTP. A test that
// compares a reply with it therefore checks how the bytes travelled, not whether the page's
// content is right. A form that cannot be parsed gives the refusal text.
std::string AnswerTo(const std::string& form) {
  const auto fields = ParseFormFields(form);
  // The agency answer does not change with the clock.
  return fields ? FindDemoRoute(kPath)->answer(*fields, 0) : std::string(kRefusedAnswer);
}

// Touches ASCII letters only and ignores the locale, which is enough for HTTP field names; these
// may arrive in any case.
std::string Lower(std::string text) {
  for (char& c : text) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return text;
}

// The head of a POST to the agency form; extra_fields are whole lines ending in CR LF.
std::string PostHead(const std::string& extra_fields) {
  // The last CR LF is the empty line that ends the head. With extra_fields empty it follows the
  // Host line directly; a field without its own CR LF would swallow it and leave the head open.
  return "POST " + kPath + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra_fields + "\r\n";
}

// The length is taken from the form itself, so the framing is right for whatever form is passed.
// Extra fields must not bring a length or transfer coding of their own.
std::string FormRequest(const std::string& form, const std::string& extra_fields = {}) {
  return PostHead(extra_fields + "Content-Type: application/x-www-form-urlencoded\r\n" +
                  "Content-Length: " + std::to_string(form.size()) + "\r\n") +
         form;
}

struct Reply {
  int status = 0;
  std::string head;  // status line and fields
  std::string body;
};

// A blocking-style client whose waits are bounded by deadlines. It owns its socket, hence no
// copies, and keeps bytes that arrived beyond one reply for the next call of Receive. Send and
// Receive must not be called from several threads at once, as nothing here locks.
class RawClient final {
 public:
  explicit RawClient(int port) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    // A constructor cannot use the fatal assertions, so a failed connection is recorded and the
    // object lives on. Later sends and receives on it then report failure, at the latest when
    // their deadline passes.
    if (fd_ < 0 || ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      ADD_FAILURE() << "cannot connect to port " << port << ": " << std::strerror(errno);
    }
  }
  ~RawClient() {
    if (fd_ >= 0) ::close(fd_);
  }
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;

  // False once the service has closed the connection, or stopped reading until the deadline.
  bool Send(std::string_view data, Clock::time_point deadline) {
    // Empty data succeeds without touching the socket, which is how a client can connect and stay
    // silent.
    while (!data.empty()) {
      if (!Wait(POLLOUT, deadline)) return false;
      // Without MSG_NOSIGNAL, writing to a connection the service has closed would raise SIGPIPE
      // and could end the whole test program. MSG_DONTWAIT keeps a large send from blocking beyond
      // the deadline: it takes what fits, and the loop goes on with the rest.
      const ssize_t sent = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (sent < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      if (sent < 0) return false;
      data.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
  }

  // The next final answer (or the next answer at all, interim ones included, when interim is
  // set); nothing when the connection ends or the deadline passes first.
  std::optional<Reply> Receive(Clock::time_point deadline, bool interim = false) {
    for (;;) {
      // Looks in the buffer before reading, since an earlier read may already have brought this
      // reply. With pipelined requests, waiting for new bytes first could run into the deadline
      // with the answer in hand.
      const std::size_t end = received_.find("\r\n\r\n");
      if (end != std::string::npos) {
        Reply reply;
        // Keeps the CR LF of the last field and drops the empty line, so the head is made of whole
        // lines. The body starts 4 bytes after the position found.
        reply.head = received_.substr(0, end + 2);
        reply.status = std::atoi(reply.head.c_str() + std::string_view("HTTP/1.1 ").size());
        const std::size_t length = ContentLength(reply.head);
        // If part of the body is missing, nothing is taken out of the buffer; more is read and the
        // head is parsed again.
        if (received_.size() >= end + 4 + length) {
          reply.body = received_.substr(end + 4, length);
          received_.erase(0, end + 4 + length);
          // An interim 100 has no body and is followed by the real answer, so it is removed from
          // the buffer and the search starts again.
          if (reply.status == 100 && !interim) continue;
          return reply;
        }
      }
      if (!ReadMore(deadline)) return std::nullopt;
    }
  }

  // After Receive gave nothing: whether the service closed the connection, rather than kept it.
  bool Closed() const { return closed_; }

 private:
  static std::size_t ContentLength(const std::string& head) {
    const std::string lower = Lower(head);
    // The CR LF in the search text ties the match to the start of a line, so a field whose name
    // merely ends in content-length is not taken. Without the field the length counts as 0, so a
    // reply framed in another way would appear with an empty body.
    const std::size_t at = lower.find("\r\ncontent-length:");
    if (at == std::string::npos) return 0;
    return std::strtoull(lower.c_str() + at + std::string_view("\r\ncontent-length:").size(), nullptr, 10);
  }

  bool Wait(short events, Clock::time_point deadline) const {
    for (;;) {
      // Rounds up, because poll counts whole milliseconds: with 0.4 ms left, truncation would give
      // 0 and end the wait early. The time left is computed anew in each round, so interruptions
      // by signals do not extend the deadline.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) return false;
      pollfd poll_fd{fd_, events, 0};
      const int ready = ::poll(&poll_fd, 1, static_cast<int>(left.count()));
      // Also true when the connection has failed or been hung up; the send or receive that follows
      // then reports it.
      if (ready > 0) return true;
      if (ready < 0 && errno != EINTR) return false;
    }
  }

  bool ReadMore(Clock::time_point deadline) {
    if (closed_ || !Wait(POLLIN, deadline)) return false;
    char buffer[16384];
    const ssize_t got = ::recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
    // Nothing was read, but the connection is still good. The caller tries again, and the deadline
    // still holds because the next call waits first.
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) return true;
    // Zero is an orderly end and a negative result an error such as a reset; both count as closed.
    // The flag stays set, so later calls return at once.
    if (got <= 0) {
      closed_ = true;
      return false;
    }
    received_.append(buffer, static_cast<std::size_t>(got));
    return true;
  }

  int fd_;
  std::string received_;
  bool closed_ = false;
};

// Clients that begin a request and then hold on to it: each sends an opening, and afterwards a
// piece now and then (nothing when piece is empty) until destroyed.
class SlowClients final {
 public:
  // Connects and sends the openings one client after another, so when the constructor returns the
  // service has all these connections to deal with. Results of the sends are ignored, as the
  // service is free to drop such clients.
  SlowClients(int port, int count, const std::string& opening, std::string piece) {
    for (int i = 0; i < count; ++i) {
      clients_.push_back(std::make_unique<RawClient>(port));
      clients_.back()->Send(opening, Clock::now() + kPatience);
    }
    // Started last, when the list of clients is complete. The thread can then use the list without
    // the lock, because the list does not change again until the thread has been joined. The
    // lambda holds its own copy of the piece for as long as the thread runs.
    if (!piece.empty()) trickler_ = std::thread([this, piece = std::move(piece)] { Trickle(piece); });
  }
  ~SlowClients() {
    {
      // Set under the lock so that the thread cannot miss it between testing the flag and going to
      // sleep. The join must come before the members are destroyed, since the thread uses the
      // clients, the mutex and the condition variable.
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    if (trickler_.joinable()) trickler_.join();
  }

 private:
  void Trickle(const std::string& piece) {
    std::vector<bool> dropped(clients_.size(), false);
    const auto give_up = Clock::now() + kPatience;
    std::unique_lock<std::mutex> lock(mutex_);
    // Sends one round about every 200 ms. The wait ends early when the destructor sets the flag,
    // and the time limit ends the thread even if a stuck test never gets as far as the destructor.
    while (!wake_.wait_for(lock, 200ms, [this] { return stopping_; }) && Clock::now() < give_up) {
      // The lock is released while sending, which can take 100 ms for a client whose service no
      // longer reads; the destructor can set its flag meanwhile.
      lock.unlock();
      for (std::size_t i = 0; i < clients_.size(); ++i) {
        // A client whose send fails once is left out of later rounds, so closed connections cost
        // no further time.
        if (!dropped[i]) dropped[i] = !clients_[i]->Send(piece, Clock::now() + 100ms);
      }
      lock.lock();
    }
  }

  std::vector<std::unique_ptr<RawClient>> clients_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread trickler_;
};

struct SlowCase {
  const char* name;
  std::string opening;
  std::string piece;
};

// Found by GoogleTest through the namespace, so the case is shown by its name; otherwise the raw
// bytes of the struct would be printed.
void PrintTo(const SlowCase& c, std::ostream* out) { *out << c.name; }

class DemoServiceSlowClientTest : public ::testing::TestWithParam<SlowCase> {};

TEST_P(DemoServiceSlowClientTest, OtherClientsAreAnsweredAndStopDoesNotWait) {
  DemoService service;
  const int port = service.Start("127.0.0.1", 0);
  // Declared after the service, so the slow clients are still connected while Stop runs and are
  // gone before the service object is destroyed. The well-behaved client below connects after them
  // and would have to wait if they occupied the workers.
  SlowClients slow(port, kSlowClients, GetParam().opening, GetParam().piece);

  const auto deadline = Clock::now() + kPatience;
  RawClient client(port);
  ASSERT_TRUE(client.Send(FormRequest(Form()), deadline));
  const std::optional<Reply> reply = client.Receive(deadline);
  ASSERT_TRUE(reply.has_value()) << "no answer";
  EXPECT_EQ(reply->status, 200);
  // A plain comparison keeps a failure short: it prints the size instead of two whole pages.
  EXPECT_TRUE(reply->body == AnswerTo(Form())) << reply->body.size() << " bytes";

  // Stop runs on another thread so that the test can give up waiting and report it. The future has
  // to be kept in a variable, because the destructor of one made by std::async blocks until the
  // call is finished.
  auto stopped = std::async(std::launch::async, [&service] { service.Stop(); });
  EXPECT_EQ(stopped.wait_for(kPatience), std::future_status::ready) << "Stop waits for the slow clients";
}

// The trickled requests stay unfinished for the length of the test: at one byte every 200 ms, a
// body of 1000 bytes would take 200 seconds. The chunked piece is a complete chunk of one byte, so
// that client makes valid progress without ever sending the closing zero chunk.
INSTANTIATE_TEST_SUITE_P(
    Clients, DemoServiceSlowClientTest,
    ::testing::Values(
        SlowCase{"SilentAfterConnecting", "", ""},
        SlowCase{"HeadLineByLine", "POST " + kPath + " HTTP/1.1\r\nHost: 127.0.0.1\r\n", "X-Slow: 1\r\n"},
        SlowCase{"BodyByteByByte", PostHead("Content-Length: 1000\r\n"), "a"},
        SlowCase{"ChunkedBodyPieceByPiece", PostHead("Transfer-Encoding: chunked\r\n"), "1\r\na\r\n"},
        SlowCase{"ContinueAwaitedAndNoBody", PostHead("Expect: 100-continue\r\nContent-Length: 1000\r\n"),
                 ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A request whose body stops coming is refused and closed once its time is up, whatever frames
// the body.
TEST(DemoServiceLimits, RequestsThatStopHalfwayAreTimedOut) {
  struct Stalled {
    const char* name;
    std::string request;
  };
  // Each request stops at a different point of the body: after 9 of 1000 declared bytes, after 9
  // of the 16 bytes that chunk size 10 means in hexadecimal, within the trailer just before its
  // closing empty line, and before the first byte of the body.
  const Stalled cases[] = {
      {"DeclaredLength", PostHead("Content-Length: 1000\r\n") + "province="},
      {"Chunked", PostHead("Transfer-Encoding: chunked\r\n") + "10\r\nprovince="},
      {"ChunkedTrailerUnended", PostHead("Transfer-Encoding: chunked\r\n") + "3\r\na=b\r\n0\r\nX-T: 1\r\n"},
      {"ContinueAwaited", PostHead("Expect: 100-continue\r\nContent-Length: 1000\r\n")},
  };
  DemoService service;
  const int port = service.Start("127.0.0.1", 0);
  // All at once, so that the test waits for one deadline rather than one after another.
  std::vector<std::unique_ptr<RawClient>> clients;
  for (const Stalled& c : cases) {
    clients.push_back(std::make_unique<RawClient>(port));
    ASSERT_TRUE(clients.back()->Send(c.request, Clock::now() + kPatience)) << c.name;
  }
  // One deadline for the whole group, taken after the requests are sent. It must be longer than
  // the time the service allows for a body, or the refusals would come too late.
  const auto deadline = Clock::now() + kPatience;
  for (std::size_t i = 0; i < clients.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    const std::optional<Reply> reply = clients[i]->Receive(deadline);
    ASSERT_TRUE(reply.has_value()) << (clients[i]->Closed() ? "closed" : "no answer");
    EXPECT_EQ(reply->status, 408);
    // Receive also gives nothing when its deadline passes, so the Closed check is needed to tell a
    // closed connection from one left open. It also shows that exactly one answer was sent.
    EXPECT_FALSE(clients[i]->Receive(deadline).has_value());
    EXPECT_TRUE(clients[i]->Closed());
  }
}

// The service answers "Expect: 100-continue" itself, before any body has come.
TEST(DemoServiceLimits, ContinueIsSentBeforeTheBodyAndTheBodyAnswered) {
  DemoService service;
  RawClient client(service.Start("127.0.0.1", 0));
  const auto deadline = Clock::now() + kPatience;
  ASSERT_TRUE(
      client.Send(PostHead("Expect: 100-continue\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                           "Content-Length: " +
                           std::to_string(Form().size()) + "\r\n"),
                  deadline));
  // Interim answers are asked for here, since Receive would otherwise skip the 100. The body is
  // sent only after it has arrived, so a service that waited for the body first would fail the
  // test.
  std::optional<Reply> reply = client.Receive(deadline, true);
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->status, 100);
  ASSERT_TRUE(client.Send(Form(), deadline));
  // Still asks for interim answers, so a second 100 would be noticed rather than skipped.
  reply = client.Receive(deadline, true);
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->status, 200);
  EXPECT_TRUE(reply->body == AnswerTo(Form())) << reply->body.size() << " bytes";
}

std::string Gzip(const std::string& text) {
  std::string packed;
  httplib::detail::gzip_compressor compressor;
  // The flag true marks this as the last input, so the compressor finishes the stream; the
  // callback may be called several times and returns true to go on. This class exists in httplib
  // only when it is built with zlib support.
  compressor.compress(text.data(), text.size(), true, [&](const char* data, std::size_t size) {
    packed.append(data, size);
    return true;
  });
  return packed;
}

std::string Chunked(const std::string& body, std::size_t chunk) {
  std::string framed;
  for (std::size_t at = 0; at < body.size(); at += chunk) {
    const std::size_t size = std::min(chunk, body.size() - at);
    char length[32];
    // Chunk sizes are hexadecimal without a prefix, so 8192 is written as 2000.
    std::snprintf(length, sizeof length, "%zx\r\n", size);
    framed += length + body.substr(at, size) + "\r\n";
  }
  return framed + "0\r\n\r\n";
}

// A form of exactly kBodyLimit bytes.
std::string FormAtTheLimit() {
  // The padding is an extra form field, so the text stays a valid form. The start must be shorter
  // than the limit, because the subtraction is unsigned and would wrap around.
  const std::string start = Form() + "&pad=";
  return start + std::string(kBodyLimit - start.size(), 'a');
}

struct BodyCase {
  const char* name;
  std::string request;
  int status;
  std::string answer;  // expected body when status is 200
};

void PrintTo(const BodyCase& c, std::ostream* out) { *out << c.name; }

class DemoServiceBodyLimitTest : public ::testing::TestWithParam<BodyCase> {};

TEST_P(DemoServiceBodyLimitTest, BodiesAreReadWholeOrRefused) {
  const BodyCase& c = GetParam();
  DemoService service;
  RawClient client(service.Start("127.0.0.1", 0));
  const auto deadline = Clock::now() + kPatience;
  // The result is ignored on purpose: a refused request can still have an answer waiting to be
  // read after the sending has failed.
  client.Send(c.request, deadline);  // the service may refuse before it has read everything
  const std::optional<Reply> reply = client.Receive(deadline);
  ASSERT_TRUE(reply.has_value()) << (client.Closed() ? "closed" : "no answer");
  EXPECT_EQ(reply->status, c.status);
  if (c.status == 200) {
    EXPECT_TRUE(reply->body == c.answer) << reply->body.size() << " bytes";
  }
}

// The refusals separate size (413) from broken or contradictory framing (400) and an unsupported
// coding (501). Compressed bodies are measured after inflation: 1 MiB of one letter packs far
// below the limit but unpacks to 16 times it. Chunk extensions and trailer fields are legal and
// must not reach the form, so the chunks of 4 and 2 bytes join to "city=y". The transfer coding is
// also written as "Chunked" there, since its name ignores case.
INSTANTIATE_TEST_SUITE_P(
    Bodies, DemoServiceBodyLimitTest,
    ::testing::Values(
        BodyCase{"DeclaredOverTheLimit",
                 PostHead("Content-Type: text/plain\r\nContent-Length: 65537\r\n") +
                     std::string(kBodyLimit + 1, 'a'),
                 413,
                 {}},
        // Only the head comes: the answer must not wait for 200 MiB.
        BodyCase{"DeclaredFarOverTheLimit",
                 PostHead("Content-Type: text/plain\r\nContent-Length: 209715200\r\n"),
                 413,
                 {}},
        BodyCase{"ChunkedOverTheLimit",
                 PostHead("Content-Type: text/plain\r\nTransfer-Encoding: chunked\r\n") +
                     Chunked(std::string(kBodyLimit + 8192, 'a'), 8192),
                 413,
                 {}},
        BodyCase{"InflatesOverTheLimit",
                 PostHead("Content-Type: text/plain\r\nContent-Encoding: gzip\r\nContent-Length: " +
                          std::to_string(Gzip(std::string(1 << 20, 'a')).size()) + "\r\n") +
                     Gzip(std::string(1 << 20, 'a')),
                 413,
                 {}},
        // Only the size line comes: the answer must not wait for the chunk.
        BodyCase{"ChunkDeclaredOverTheLimit",
                 PostHead("Content-Type: text/plain\r\nTransfer-Encoding: chunked\r\n") + "10001\r\n",
                 413,
                 {}},
        BodyCase{"ChunkSizeBeyondAnyNumber",
                 PostHead("Content-Type: text/plain\r\nTransfer-Encoding: chunked\r\n") +
                     "fffffffffffffffffff\r\n",
                 413,
                 {}},
        BodyCase{"FormAtTheLimit", FormRequest(FormAtTheLimit()), 200, AnswerTo(FormAtTheLimit())},
        BodyCase{
            "ChunkedForm",
            PostHead("Content-Type: application/x-www-form-urlencoded\r\nTransfer-Encoding: chunked\r\n") +
                Chunked(Form(), 7),
            200, AnswerTo(Form())},
        BodyCase{
            "ChunkedFormWithExtensionsAndTrailer",
            PostHead("Content-Type: application/x-www-form-urlencoded\r\nTransfer-Encoding: Chunked\r\n") +
                "4;a=b\r\ncity\r\n2 ; q=\"x\"\r\n=y\r\n0\r\nX-Sum: 1\r\nX-More: 2\r\n\r\n",
            200, AnswerTo("city=y")},
        BodyCase{"LengthAndChunked",
                 PostHead("Content-Length: 5\r\nTransfer-Encoding: chunked\r\n") + Chunked("a=b", 3),
                 400,
                 {}},
        BodyCase{"ChunkSizeNotANumber",
                 PostHead("Transfer-Encoding: chunked\r\n") + "x3\r\na=b\r\n0\r\n\r\n",
                 400,
                 {}},
        BodyCase{"ChunkLongerThanItsSize",
                 PostHead("Transfer-Encoding: chunked\r\n") + "2\r\na=b\r\n0\r\n\r\n",
                 400,
                 {}},
        BodyCase{"OtherTransferCoding",
                 PostHead("Transfer-Encoding: gzip, chunked\r\n") + Chunked("a=b", 3),
                 501,
                 {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct RangeCase {
  const char* name;
  std::string range;
};

void PrintTo(const RangeCase& c, std::ostream* out) { *out << c.name; }

class DemoServiceRangeTest : public ::testing::TestWithParam<RangeCase> {};

// A server may ignore the Range field, and this one has to: the status is 200 and not 206, the
// body is complete, and no Content-Range field appears. The minimum size makes sure that the
// readable ranges ask for less than the whole page.
TEST_P(DemoServiceRangeTest, RangeRequestsGetTheWholeAnswer) {
  const std::string whole = AnswerTo(Form());
  ASSERT_GT(whole.size(), 100u);
  DemoService service;
  RawClient client(service.Start("127.0.0.1", 0));
  const auto deadline = Clock::now() + kPatience;
  ASSERT_TRUE(client.Send(FormRequest(Form(), "Range: " + GetParam().range + "\r\n"), deadline));
  const std::optional<Reply> reply = client.Receive(deadline);
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->status, 200);
  EXPECT_TRUE(reply->body == whole) << reply->body.size() << " bytes of " << whole.size();
  EXPECT_EQ(Lower(reply->head).find("content-range"), std::string::npos) << reply->head;
}

// Repeats the same one-byte range, so ManyParts(3) gives "bytes=0-0,0-0,0-0". With 2000 parts the
// value is 9 + 1999 * 4 = 8005 bytes long, all in one field.
std::string ManyParts(int parts) {
  std::string range = "bytes=0-0";
  for (int i = 1; i < parts; ++i) range += ",0-0";
  return range;
}

INSTANTIATE_TEST_SUITE_P(Ranges, DemoServiceRangeTest,
                         ::testing::Values(RangeCase{"FirstBytes", "bytes=0-9"},
                                           RangeCase{"LastBytes", "bytes=-5"},
                                           RangeCase{"TwoParts", "bytes=0-3,10-13"},
                                           RangeCase{"TwoThousandParts", ManyParts(2000)},
                                           RangeCase{"Unreadable", "bytes=z-y"}),
                         [](const auto& info) { return std::string(info.param.name); });

struct HeadCase {
  const char* name;
  int fields;
  std::size_t field_size;  // of each line, CR LF included
  bool refused;
};

void PrintTo(const HeadCase& c, std::ostream* out) { *out << c.name; }

class DemoServiceHeadLimitTest : public ::testing::TestWithParam<HeadCase> {};

TEST_P(DemoServiceHeadLimitTest, HeadsWithTooManyOrTooLongFieldsAreRefused) {
  const HeadCase& c = GetParam();
  std::string fields;
  for (int i = 0; i < c.fields; ++i) {
    std::string line = "X-" + std::to_string(i) + ": ";
    // Pads the line to the wanted size less CR LF; with size 24 the text "X-0: " gets 17 letters.
    // The size must leave room for the longest name, or resize would cut it: "X-199999: " has 10
    // characters and fits the 12 of the smallest case.
    line.resize(c.field_size - 2, 'v');
    fields += line + "\r\n";
  }
  DemoService service;
  RawClient client(service.Start("127.0.0.1", 0));
  const auto deadline = Clock::now() + kPatience;
  client.Send(FormRequest(Form(), fields), deadline);  // a refusal may cut the sending short
  const std::optional<Reply> reply = client.Receive(deadline);

  // When the service refuses and closes while the client is still sending, the connection may be
  // reset and the answer lost. A missing reply is therefore accepted for a head that should be
  // refused, provided the connection really was closed.
  if (!reply) {
    EXPECT_TRUE(c.refused);
    EXPECT_TRUE(client.Closed()) << "neither answered nor closed";
    return;
  }
  if (c.refused) {
    // Any client error will do, since a head can be refused for its number of fields or for its
    // size, with different codes.
    EXPECT_GE(reply->status, 400);
    EXPECT_LT(reply->status, 500);
  } else {
    EXPECT_EQ(reply->status, 200);
    EXPECT_TRUE(reply->body == AnswerTo(Form())) << reply->body.size() << " bytes";
  }
}

INSTANTIATE_TEST_SUITE_P(Heads, DemoServiceHeadLimitTest,
                         ::testing::Values(HeadCase{"FiftyFields", 50, 24, false},
                                           HeadCase{"HundredFiftyFields", 150, 24, true},
                                           // Each within the line limit, together far too long.
                                           HeadCase{"FourLongFields", 4, 8000, true},
                                           HeadCase{"TwoHundredThousandFields", 200000, 14, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Each answer on a kept connection must leave the next request whole, pipelined or not.
TEST(DemoServiceLimits, AnswersRequestsThatShareAConnection) {
  DemoService service;
  RawClient client(service.Start("127.0.0.1", 0));
  const auto deadline = Clock::now() + kPatience;
  const std::string other = "province=x&city=y";
  // Its body is 3 bytes that the service has to consume although no route matches. Left in the
  // stream, they would be taken for the start of the next request.
  const std::string unknown = "POST /nowhere HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 3\r\n\r\na=b";
  // Without a length the body is empty; the answer must not wait for the client to close.
  const std::string without_length = PostHead("");

  ASSERT_TRUE(client.Send(FormRequest(Form()), deadline));
  std::optional<Reply> reply = client.Receive(deadline);
  ASSERT_TRUE(reply.has_value());
  EXPECT_TRUE(reply->body == AnswerTo(Form())) << reply->body.size() << " bytes";

  const std::string chunked =
      PostHead("Content-Type: application/x-www-form-urlencoded\r\nTransfer-Encoding: chunked\r\n") +
      Chunked(other, 5);
  // Four requests go out in one send, so the service may read parts of several at once. Answers
  // must come back in the order of the requests, which the checks below rely on.
  ASSERT_TRUE(client.Send(FormRequest(other) + chunked + unknown + without_length, deadline));
  // The first two requests carry the same form, once with a length and once in chunks of 5, 5, 5
  // and 2 bytes, so their answers must be equal.
  for (int i = 0; i < 2; ++i) {
    reply = client.Receive(deadline);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->status, 200);
    EXPECT_EQ(reply->body, AnswerTo(other));
  }
  reply = client.Receive(deadline);
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->status, 404);
  // Timed from the arrival of the 404, so that the measurement covers only the wait for the
  // request without a length. A service that read on until the connection closed would not answer
  // within this time.
  const auto start = Clock::now();
  reply = client.Receive(deadline);
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->status, 200);
  EXPECT_EQ(reply->body, AnswerTo(""));
  EXPECT_LT(Clock::now() - start, kPromptly);
}

}  // namespace
}  // namespace morvane::demo
