#pragma once

// One watch's polls, each on a thread of its own with the watch's own client, so that a poll
// never touches another client's cookies; and what the polls found: the timing of the next one
// and the events against the previous answer. Pure: the owner hands the poll's end over to its
// own thread as it likes.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "watch/ticket_watch.h"
#include "web/form_post_client.h"

namespace morvane {

class WatchPoller final {
 public:
  // What one poll found.
  struct Outcome {
    std::optional<std::size_t> Trains;  // the answer's trains; nothing when the poll failed
    std::string Problem;                // UTF-8, why the poll failed
    std::vector<WatchEvent> Events;     // against the previous answer
    std::string SeatsFound;             // UTF-8, SeatsFoundText of the answer
    // The service refused a day that is the newest on sale or later: not on sale yet. Not a
    // failure: the polls go on at their usual pace.
    bool NotOnSale = false;
  };

  // random: the schedule's jitter, numbers in [0, 1).
  WatchPoller(WatchDefinition watch, std::string service_base, std::function<double()> random);
  // A poll still running is cancelled and its thread joined; its outcome goes nowhere.
  ~WatchPoller();
  WatchPoller(const WatchPoller&) = delete;
  WatchPoller& operator=(const WatchPoller&) = delete;

  const WatchDefinition& Watch() const { return watch_; }

  // Posts the watch's query on a thread of its own; ended, not cancelled, it calls ended there,
  // as that thread's last act. Not while a poll runs: the next Begin comes after Finish.
  void Begin(std::function<void()> ended);
  // On the owner's thread, after ended was called: the poll's thread joined, its outcome read
  // into the schedule and held against the previous answer. today: the first day on sale.
  Outcome Finish(CivilDate today);

  // Failed polls since the last success.
  int Failures() const { return schedule_.Failures(); }
  // How long to wait before the next poll, the jitter drawn.
  WatchSchedule::Duration NextDelay() { return schedule_.NextDelay(); }

 private:
  WatchDefinition watch_;
  std::string service_base_;
  WatchSchedule schedule_;
  FormPostClient client_;
  PostCancel* cancel_ = nullptr;  // the running poll's
  std::thread thread_;
  // Written by the poll's thread before it ends, read by Finish after the join.
  WatchPoll poll_;
  std::vector<std::string> peers_;
  std::optional<WatchSnapshot> previous_;
};

}  // namespace morvane
