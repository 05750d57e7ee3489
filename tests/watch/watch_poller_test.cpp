#include "watch/watch_poller.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "support/scripted_server.h"
#include "support/ticket_pages.h"
#include "web/text_primitives.h"

namespace morvane {
namespace {

using test::MakeReply;
using test::TrainRow;

constexpr std::chrono::seconds kPatience{10};

WatchDefinition G1FromBeijing() {
  WatchDefinition watch;
  watch.Date = {2031, 5, 2};
  watch.From = AnsiFromUtf8("北京");
  watch.To = AnsiFromUtf8("上海");
  watch.Trains = {"G1"};
  return watch;
}

// One poll to its end: the thread it ended on, and its outcome.
struct Ended {
  std::thread::id thread;
  WatchPoller::Outcome outcome;
};

Ended PollOnce(WatchPoller& poller) {
  std::promise<std::thread::id> ended;
  std::future<std::thread::id> on = ended.get_future();
  poller.Begin([&] { ended.set_value(std::this_thread::get_id()); });
  EXPECT_EQ(on.wait_for(kPatience), std::future_status::ready);
  return {on.get(), poller.Finish()};
}

// Polls in a row: the first answer's seats count as new, an unchanged answer raises nothing, a
// failed poll says why and counts, and the next good one is held against the last good answer.
TEST(WatchPollerTest, EachPollEndsOnItsOwnThreadWithWhatItFound) {
  test::ScriptedServer server;
  WatchPoller poller(G1FromBeijing(), server.BaseUrl(), [] { return 0.5; });
  const std::string seats = test::TicketPage({TrainRow("G1", "--,--,--,--,--,--,有,--,--"), TrainRow("K9", "--")});
  const struct {
    std::string reply;
    std::optional<std::size_t> trains;
    std::size_t events;
    int failures;
  } polls[] = {
      {MakeReply(seats), 1, 1, 0},
      {MakeReply(seats), 1, 0, 0},
      {MakeReply("", "500 Internal Server Error"), std::nullopt, 0, 1},
      {MakeReply(seats), 1, 0, 0},
  };
  for (const auto& poll : polls) {
    server.Enqueue({poll.reply});
    const Ended ended = PollOnce(poller);
    EXPECT_NE(ended.thread, std::this_thread::get_id());
    EXPECT_EQ(ended.outcome.Trains, poll.trains);
    EXPECT_EQ(ended.outcome.Problem.empty(), poll.trains.has_value()) << ended.outcome.Problem;
    EXPECT_EQ(ended.outcome.Events.size(), poll.events);
    EXPECT_EQ(poller.Failures(), poll.failures);
  }
  EXPECT_EQ(server.Requests().size(), 4u);
}

// A poller that goes while its post waits for an answer gives the post up at once; the poll's
// end is never told.
TEST(WatchPollerTest, GoingWhilePollingCancelsThePost) {
  test::ScriptedServer server;
  server.Enqueue({.bytes = MakeReply("late"), .held = true});
  bool told = false;
  {
    WatchPoller poller(G1FromBeijing(), server.BaseUrl(), [] { return 0.5; });
    poller.Begin([&] { told = true; });
    for (auto waited = std::chrono::steady_clock::now(); server.Waiting() == 0;) {
      ASSERT_LT(std::chrono::steady_clock::now() - waited, kPatience);
      std::this_thread::yield();
    }
  }
  EXPECT_FALSE(told);
  server.Release();
}

}  // namespace
}  // namespace morvane
