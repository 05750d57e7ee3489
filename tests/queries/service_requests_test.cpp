#include "queries/service_requests.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "queries/ticket_service.h"

namespace morvane {
namespace {

// What a query posted, and the answer it was given.
struct Exchange {
  std::string body;
  std::string url;
  std::string answer;

  // The returned function holds a pointer to this Exchange, so the object must outlive it. The
  // answer is read at the time of the call, which lets a test change it between requests.
  FormPost Post() {
    return [this](const std::string& sent_body, const std::string& sent_url) {
      body = sent_body;
      url = sent_url;
      return answer;
    };
  }
};

// The stations are already percent-encoded. The body must carry %B1%B1 unchanged; encoding it
// again would give %25B1%25B1.
const TicketQuery kQuery{"05", "07", "%B1%B1", "%C9%CF"};

struct RequestCase {
  const char* name;
  // Wraps requests with different arguments in one signature, so a single test body can run them.
  std::function<std::optional<std::string>(const FormPost&)> request;
  std::string path;
  const char* body_holds;
};

class ServiceRequestTest : public ::testing::TestWithParam<RequestCase> {};

// Each query goes to its own path of the given service with its own body; its answer comes back
// trimmed, and the refusal, blanks and line breaks around it included, as nothing.
TEST_P(ServiceRequestTest, PostsToItsPathAndRecognisesTheRefusal) {
  const RequestCase& c = GetParam();
  Exchange exchange{{}, {}, " \r\n rows \r\n"};
  EXPECT_EQ(c.request(exchange.Post()), "rows");
  EXPECT_EQ(exchange.url, "http://svc:1" + c.path);
  EXPECT_NE(exchange.body.find(c.body_holds), std::string::npos) << exchange.body;

  for (const char* refusal : {"no", " no\r\n", "\tno "}) {
    exchange.answer = refusal;
    EXPECT_EQ(c.request(exchange.Post()), std::nullopt) << refusal;
  }
  // Begins with "no" but is a real answer: the refusal is matched against the whole trimmed text,
  // not its start.
  exchange.answer = "nothing";
  EXPECT_EQ(c.request(exchange.Post()), "nothing");
}

// The agency case expects even plain letters as escapes: "p" is byte 0x70 and goes out as %70, "c"
// as %63.
INSTANTIATE_TEST_SUITE_P(
    Queries, ServiceRequestTest,
    ::testing::Values(
        RequestCase{"RemainingTickets",
                    [](const FormPost& post) { return PostRemainingTicketQuery(post, "http://svc:1", kQuery); },
                    std::string(kRemainingTicketPath), "startStation_ticketLeft=%B1%B1"},
        RequestCase{"Fares", [](const FormPost& post) { return PostFareQuery(post, "http://svc:1", kQuery, "K101"); },
                    std::string(kTicketPricePath), "trainCode=K101"},
        RequestCase{"Agencies",
                    [](const FormPost& post) { return PostAgencyQuery(post, "http://svc:1", "p", "c"); },
                    std::string(kSellTicketStationPath), "province=%70&province_new_value=false&city=%63&"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TimetableRequestTest, GetsThePathOfTheTypedCodeAndTrimsWithoutARefusal) {
  Exchange exchange{{}, {}, " no \r\n"};
  EXPECT_EQ(PostTimetableQuery(exchange.Post(), "http://site:2", "K1"), "no");
  EXPECT_EQ(exchange.url, "http://site:2/lieche/checi.php?checi=K1");
  EXPECT_EQ(exchange.body, "");
}

}  // namespace
}  // namespace morvane
