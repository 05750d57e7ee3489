/*
 * Turns remaining-ticket answers into events and notification texts, and works out the pause
 * between polls. PollWatch posts the query and sorts the outcome into cancelled, failed, refused
 * or a snapshot, which SnapshotOfAnswer limits to the watched trains. CompareWatchAnswers sets
 * that snapshot against the one before it, and the describing functions turn the resulting events
 * into UTF-8; until then codes and cells stay in working text. WatchSchedule shares no data with
 * these steps: a poll's success, failure and peers have to be recorded before NextDelay is asked,
 * since they decide its result.
 */
#include "watch/ticket_watch.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>

#include "queries/ticket_facts.h"
#include "web/ascii_case.h"
#include "web/form_post_client.h"
#include "web/text_primitives.h"

namespace morvane {

bool WatchDefinition::WatchesTrain(std::string_view code) const {
  if (Trains.empty()) return true;
  // Case is ignored here, so a wanted "g7" matches "G7"; RowOfTrain, which looks up codes taken
  // from answers, compares exactly.
  return std::any_of(Trains.begin(), Trains.end(),
                     [&](const std::string& wanted) { return EqualsNoCaseAscii(wanted, code); });
}

bool WatchDefinition::WatchesClass(std::size_t seat_class) const {
  return SeatClasses.empty() || std::find(SeatClasses.begin(), SeatClasses.end(), seat_class) != SeatClasses.end();
}

WatchSnapshot SnapshotOfAnswer(const WatchDefinition& watch, std::string answer) {
  WatchSnapshot snapshot;
  ScanRemainingTicketAnswer(answer, [&](RemainingTicketCells cells) {
    const std::string_view code = cells[kTrainCodeCell];
    // A row without a code cannot be told from the others from one answer to the next.
    if (code.empty() || !watch.WatchesTrain(code)) return;
    snapshot.emplace_back(cells.begin(), cells.end());
  });
  return snapshot;
}

namespace {

// Gives the first row with this code, or null. The pointer leads into the snapshot, which must
// outlive it unchanged; CompareWatchAnswers also compares it with a row's own address to recognise
// a repeated train.
const RemainingTicketRow* RowOfTrain(const WatchSnapshot& snapshot, std::string_view code) {
  const auto found = std::find_if(snapshot.begin(), snapshot.end(),
                                  [&](const RemainingTicketRow& row) { return row[kTrainCodeCell] == code; });
  return found == snapshot.end() ? nullptr : &*found;
}

bool ClassAvailable(const WatchDefinition& watch, const RemainingTicketRow* row, std::size_t seat_class) {
  // A missing row counts as no seats, which is what makes a new train's classes look newly
  // available. A threshold of 0 or less is raised to 1. Seat cells stand in the order of
  // kSeatClasses, so a class's place is also its offset from kFirstSeatCell.
  return row != nullptr && SeatsAtLeast((*row)[kFirstSeatCell + seat_class], std::max(watch.MinimumSeats, 1L));
}

// "二等座 有，一等座 5": the classes of the event with their cells.
std::string ClassesWithCells(const RemainingTicketRow& row, const std::vector<std::size_t>& classes) {
  std::string text;
  for (std::size_t i = 0; i < classes.size(); ++i) {
    if (i > 0) text += "，";
    text += std::string(kSeatClasses[classes[i]].Caption) + " " + Utf8FromAnsi(row[kFirstSeatCell + classes[i]]);
  }
  return text;
}

}  // namespace

std::vector<WatchEvent> CompareWatchAnswers(const WatchDefinition& watch, const WatchSnapshot* previous,
                                            const WatchSnapshot& current) {
  std::vector<WatchEvent> events;
  for (const RemainingTicketRow& row : current) {
    const std::string& code = row[kTrainCodeCell];
    // A train twice in one answer is judged by its first row.
    if (RowOfTrain(current, code) != &row) continue;
    const RemainingTicketRow* before = previous ? RowOfTrain(*previous, code) : nullptr;
    WatchEvent event{WatchEventKind::kAvailable, code, row, {}};
    for (std::size_t seat_class = 0; seat_class < kSeatClasses.size(); ++seat_class) {
      if (!watch.WatchesClass(seat_class)) continue;
      // Only the step from below the threshold to at or above it counts. With MinimumSeats 5,
      // going from 3 to 6 seats is an event, 6 to 9 is none, and a fall to 2 is silent but lets a
      // later rise to 5 be reported again.
      if (ClassAvailable(watch, &row, seat_class) && !ClassAvailable(watch, before, seat_class)) {
        event.Classes.push_back(seat_class);
      }
    }
    if (!event.Classes.empty()) events.push_back(std::move(event));
  }
  if (previous) {
    // Gone trains are reported whether or not they had seats. They come after the available ones,
    // so the line limit in DescribeWatchEvents cuts them first.
    for (const RemainingTicketRow& row : *previous) {
      const std::string& code = row[kTrainCodeCell];
      if (RowOfTrain(*previous, code) != &row || RowOfTrain(current, code) != nullptr) continue;
      events.push_back(WatchEvent{WatchEventKind::kGone, code, row, {}});
    }
  }
  return events;
}

WatchEventText DescribeWatchEvent(const WatchDefinition& watch, const WatchEvent& event) {
  WatchEventText text;
  const std::string code = Utf8FromAnsi(event.TrainCode);
  const std::string day = Utf8FromAnsi(FormatQueryDate(watch.Date));
  text.Body = Utf8FromAnsi(watch.From) + " → " + Utf8FromAnsi(watch.To) + " " + day + "\n";
  if (event.Kind == WatchEventKind::kGone) {
    text.Summary = code + " 已不在余票信息中";
    text.Body += Utf8FromAnsi(event.Row[kFirstShownCell]);
    return text;
  }
  text.Summary = "有票提醒：" + code;
  text.Body += ClassesWithCells(event.Row, event.Classes);
  return text;
}

WatchEventText DescribeWatchEvents(const WatchDefinition& watch, const std::vector<WatchEvent>& events) {
  if (events.size() == 1) return DescribeWatchEvent(watch, events.front());
  WatchEventText text;
  text.Body = Utf8FromAnsi(watch.From) + " → " + Utf8FromAnsi(watch.To) + " " + Utf8FromAnsi(FormatQueryDate(watch.Date));
  const auto available = std::find_if(events.begin(), events.end(),
                                      [](const WatchEvent& event) { return event.Kind == WatchEventKind::kAvailable; });
  const std::string count = std::to_string(events.size());
  // One available train is enough for the seat summary; the count covers all events, gone trains
  // included.
  text.Summary = available != events.end()
                     ? "有票提醒：" + Utf8FromAnsi(available->TrainCode) + " 等 " + count + " 趟列车"
                     : count + " 趟列车已不在余票信息中";
  for (std::size_t i = 0; i < events.size() && i < kMostEventLines; ++i) {
    const WatchEvent& event = events[i];
    text.Body += '\n';
    text.Body += Utf8FromAnsi(event.TrainCode);
    text.Body += ' ';
    text.Body += event.Kind == WatchEventKind::kGone ? std::string("已不在余票信息中") : ClassesWithCells(event.Row, event.Classes);
  }
  // Ten events give eight lines and then a closing line that counts the other 2.
  if (events.size() > kMostEventLines) {
    text.Body += "\n另有 ";
    text.Body += std::to_string(events.size() - kMostEventLines);
    text.Body += " 趟列车";
  }
  return text;
}

std::string SeatsFoundText(const WatchDefinition& watch, const WatchSnapshot& snapshot) {
  std::string text;
  for (const RemainingTicketRow& row : snapshot) {
    std::vector<std::size_t> classes;
    for (std::size_t seat_class = 0; seat_class < kSeatClasses.size(); ++seat_class) {
      if (watch.WatchesClass(seat_class) && ClassAvailable(watch, &row, seat_class)) classes.push_back(seat_class);
    }
    if (classes.empty()) continue;
    if (!text.empty()) text += "；";
    text += Utf8FromAnsi(row[kTrainCodeCell]) + " " + ClassesWithCells(row, classes);
  }
  return text;
}

bool SeatClassSold(std::string_view cell) { return ReadSeatCell(cell).Sold.value_or(true); }

WatchPoll PollWatch(const WatchDefinition& watch, const FormPost& post, const std::string& service_base) {
  WatchPoll poll;
  std::optional<std::string> answer;
  try {
    answer = PostRemainingTicketQuery(post, service_base, TicketQueryOf(watch));
  } catch (const PostCancelled&) {
    // Handled ahead of std::exception, so that giving up a post is not reported as a failure.
    poll.Cancelled = true;
    return poll;
  } catch (const std::exception& failure) {
    poll.Problem = "获取数据失败！ (" + Utf8FromAnsi(failure.what()) + ")";
    return poll;
  }
  if (!answer) {
    poll.Refused = true;
    poll.Problem = "获取数据失败！ (the service refused the query)";
  } else if (!HoldsRemainingTicketMarks(*answer)) {
    poll.Problem = "获取数据失败！ (not a remaining-ticket answer)";
  } else {
    // The snapshot is set even when no watched train is listed. Such an empty one is a valid
    // answer, and comparing with it reports the earlier trains as gone.
    poll.Snapshot = SnapshotOfAnswer(watch, std::move(*answer));
  }
  return poll;
}

WatchSchedule::WatchSchedule(Duration requested, bool loopback_service, std::function<double()> random)
    : interval_(std::max(requested, loopback_service ? kMinimumLoopbackInterval : kMinimumRemoteInterval)),
      loopback_(loopback_service),
      random_(std::move(random)) {}

WatchSchedule::Duration WatchSchedule::NextDelay() {
  Duration base = interval_;
  // Doubling stops at the longest back-off; an interval longer than that is never shortened.
  for (int failed = 0; failed < failures_ && base < kLongestBackOff; ++failed) base *= 2;
  if (failures_ > 0) base = std::max(interval_, std::min(base, kLongestBackOff));
  const double draw = std::clamp(random_ ? random_() : 0.5, 0.0, 1.0);
  // A draw of 0 gives 0.9 and a draw of 1 gives 1.1; without a random source 0.5 gives 1.0, so no
  // jitter.
  const double factor = 0.9 + 0.2 * draw;
  Duration delay{static_cast<Duration::rep>(std::llround(static_cast<double>(base.count()) * factor))};
  // Jitter could lift a 600 s back-off to 660 s, so the limit is applied again. Intervals above
  // the limit are exempt and keep their full jitter.
  if (failures_ > 0 && interval_ <= kLongestBackOff) delay = std::min(delay, kLongestBackOff);
  // The jitter never takes a remote service below its minimum.
  return std::max(delay, loopback_ ? Duration{1} : kMinimumRemoteInterval);
}

std::optional<std::string> WatchSchedule::RecordPeers(const std::vector<std::string>& peers) {
  // The change goes one way: once loopback_ is false, later peers are not looked at.
  if (!loopback_) return std::nullopt;
  for (const std::string& peer : peers) {
    if (IsLoopbackHost(peer)) continue;
    loopback_ = false;
    // Raising the interval as well makes back-off start from the remote minimum: 5 ms becomes 30
    // s.
    interval_ = std::max(interval_, kMinimumRemoteInterval);
    return peer;
  }
  return std::nullopt;
}

std::function<double()> SystemRandom() {
  // std::function needs a copyable target, and the shared engine lets copies continue one sequence
  // instead of repeating it. The engine has no lock, so copies must not be called from several
  // threads at once.
  auto engine = std::make_shared<std::mt19937_64>(std::random_device{}());
  return [engine] { return std::uniform_real_distribution<double>(0.0, 1.0)(*engine); };
}

}  // namespace morvane
