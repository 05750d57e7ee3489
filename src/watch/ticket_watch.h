#pragma once

// A ticket watch: a route and day polled again and again with the remaining-ticket query, the
// trains and seat classes it cares about, the rules that turn two answers in a row into events,
// and the timing of the polls. No window and no network here: the callers post the query and hand
// in the answers, the clock and the random source.

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "queries/loopback_service.h"
#include "queries/query_dates.h"
#include "queries/remaining_ticket_query.h"
#include "queries/route_and_day.h"
#include "queries/service_requests.h"

namespace morvane {

// The route and day it polls, the trains and classes it watches.
struct WatchDefinition : RouteAndDay {
  std::vector<std::string> Trains;         // train codes (working text); empty watches every train
  std::vector<std::size_t> SeatClasses;    // places in kSeatClasses; empty watches every class
  long MinimumSeats = 1;                   // a class counts as available from this many seats on

  bool WatchesTrain(std::string_view code) const;
  bool WatchesClass(std::size_t seat_class) const;
};

// The rows of the watched trains in one answer, in the answer's order (18 cells or more each).
using WatchSnapshot = std::vector<RemainingTicketRow>;

// The watched trains of an answer (trimmed, not the refusal).
WatchSnapshot SnapshotOfAnswer(const WatchDefinition& watch, std::string answer);

// What one poll of a watch gave: the watched trains, or why there are none.
struct WatchPoll {
  std::optional<WatchSnapshot> Snapshot;
  std::string Problem;     // UTF-8, "获取数据失败！ (…)"; it may hold the service's text
  bool Cancelled = false;  // the post was given up; Problem is empty
  bool Refused = false;    // the service's "no": for the newest day on sale, its sale has not opened
};

// One poll: the watch's query posted through post to service_base, the answer checked and cut
// into the watched trains. Failures of the exchange come back as the poll's problem, never thrown.
WatchPoll PollWatch(const WatchDefinition& watch, const FormPost& post, const std::string& service_base);

enum class WatchEventKind {
  kAvailable,  // one or more watched classes reached the threshold
  kGone,       // a train of the last answer is missing from this one
};

struct WatchEvent {
  WatchEventKind Kind = WatchEventKind::kAvailable;
  std::string TrainCode;             // working text
  RemainingTicketRow Row;            // this answer's row; the last one seen for kGone
  std::vector<std::size_t> Classes;  // places in kSeatClasses that became available
};

// The events between two answers in a row. Before the first answer nothing counts as available,
// so seats that are there at the start are reported at once; a train that comes back after it
// went is compared with nothing as well.
std::vector<WatchEvent> CompareWatchAnswers(const WatchDefinition& watch, const WatchSnapshot* previous,
                                            const WatchSnapshot& current);

// The texts of a desktop notification for an event (UTF-8): the train and what happened, then
// the route, the day and the classes with their seat cells.
struct WatchEventText {
  std::string Summary;
  std::string Body;
};
WatchEventText DescribeWatchEvent(const WatchDefinition& watch, const WatchEvent& event);
// The texts of one notification for all the events of one poll: a single event as above; several
// under one summary, the route once and a line for each train (at most kMostEventLines, then how
// many more), so that a poll of many trains never floods the desktop.
inline constexpr std::size_t kMostEventLines = 8;
WatchEventText DescribeWatchEvents(const WatchDefinition& watch, const std::vector<WatchEvent>& events);

// The watched classes with seats in a snapshot, train by train (UTF-8), as "G7 二等座 有，一等座 5；
// K1 无座 20"; empty when no watched class has seats.
std::string SeatsFoundText(const WatchDefinition& watch, const WatchSnapshot& snapshot);

// Whether a seat class's cell leaves the class on sale: "--" says the train does not sell it; a text
// that reads as nothing known counts as sold, so that no class is left out by mistake.
bool SeatClassSold(std::string_view cell);

// Whether the day a watch is for lies before today: such a watch ends itself.
inline bool WatchDayPassed(const WatchDefinition& watch, CivilDate today) { return watch.Date < today; }

// The timing of the polls: the interval with ±10 % jitter, at least kMinimumRemoteInterval when
// the service is not on loopback, doubled after every failed poll up to kLongestBackOff and back
// to the interval after a success. Whether the service is on loopback is first judged from its
// address, then from the hosts that the polls reach, since a local address may send a poll on
// to another machine.
class WatchSchedule final {
 public:
  using Duration = std::chrono::milliseconds;
  static constexpr Duration kDefaultInterval{60'000};
  static constexpr Duration kMinimumRemoteInterval{30'000};
  static constexpr Duration kLongestBackOff{600'000};
  // A loopback service may be polled this often at most (the demo service, tests).
  static constexpr Duration kMinimumLoopbackInterval{5};

  // random gives numbers in [0, 1); the jitter draws one per delay.
  WatchSchedule(Duration requested, bool loopback_service, std::function<double()> random);

  // The interval the schedule keeps between successful polls, before jitter.
  Duration Interval() const { return interval_; }
  // Failed polls since the last success.
  int Failures() const { return failures_; }

  void RecordSuccess() { failures_ = 0; }
  void RecordFailure() { ++failures_; }
  // The numeric addresses one poll connected to, redirects included. The first of them that is
  // not on this machine puts the schedule under the remote minimum for good, and is returned,
  // once, so that the caller can say why.
  std::optional<std::string> RecordPeers(const std::vector<std::string>& peers);
  // How long to wait before the next poll, drawing the jitter.
  Duration NextDelay();

 private:
  Duration interval_;
  bool loopback_;
  int failures_ = 0;
  std::function<double()> random_;
};

// A uniform random source in [0, 1) seeded from the system.
std::function<double()> SystemRandom();

}  // namespace morvane
