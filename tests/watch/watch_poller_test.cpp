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

// today: the first day on sale when the poll ends (2031-04-18: the watch's day is the newest).
Ended PollOnce(WatchPoller& poller, CivilDate today = {2031, 4, 25}) {
  std::promise<std::thread::id> ended;
  std::future<std::thread::id> on = ended.get_future();
  poller.Begin([&] { ended.set_value(std::this_thread::get_id()); });
  EXPECT_EQ(on.wait_for(kPatience), std::future_status::ready);
  return {on.get(), poller.Finish(today)};
}

// Polls in a row: the first answer's seats count as new, an unchanged answer raises nothing, a
// failed poll says why and counts, and the next good one is held against the last good answer. A
// refusal of the newest day on sale is its sale not open yet, no failure; of an older day it is one.
TEST(WatchPollerTest, EachPollEndsOnItsOwnThreadWithWhatItFound) {
  test::ScriptedServer server;
  WatchPoller poller(G1FromBeijing(), server.BaseUrl(), [] { return 0.5; });
  const std::string seats = test::TicketPage({TrainRow("G1", "--,--,--,--,--,--,有,--,--"), TrainRow("K9", "--")});
  const struct {
    std::string reply;
    std::optional<std::size_t> trains;
    std::size_t events;
    int failures;
    CivilDate today = {2031, 4, 25};
    bool not_on_sale = false;
  } polls[] = {
      {MakeReply("no"), std::nullopt, 0, 0, {2031, 4, 18}, true},
      {MakeReply(seats), 1, 1, 0},
      {MakeReply(seats), 1, 0, 0},
      {MakeReply("", "500 Internal Server Error"), std::nullopt, 0, 1},
      {MakeReply(seats), 1, 0, 0},
      {MakeReply("no"), std::nullopt, 0, 1},
      {MakeReply("no"), std::nullopt, 0, 0, {2031, 4, 17}, true},
  };
  for (const auto& poll : polls) {
    server.Enqueue({poll.reply});
    const Ended ended = PollOnce(poller, poll.today);
    EXPECT_NE(ended.thread, std::this_thread::get_id());
    EXPECT_EQ(ended.outcome.Trains, poll.trains);
    EXPECT_EQ(ended.outcome.Problem.empty(), poll.trains.has_value()) << ended.outcome.Problem;
    EXPECT_EQ(ended.outcome.Events.size(), poll.events);
    EXPECT_EQ(ended.outcome.NotOnSale, poll.not_on_sale);
    EXPECT_EQ(poller.Failures(), poll.failures);
  }
  EXPECT_EQ(server.Requests().size(), std::size(polls));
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
