/*
 * Runs a poll on a worker thread and turns its answer into an outcome on the owner's thread. Begin
 * starts the thread, which fills poll_ and peers_ and then signals; Finish joins it before reading
 * them, so they need no lock. previous_ carries the last answer over to the next comparison.
 */
#include "watch/watch_poller.h"

#include "watch/sale_opening.h"

#include <utility>

namespace morvane {

// schedule_ must read the member, as the parameter is already moved from; this needs service_base_
// declared before schedule_.
WatchPoller::WatchPoller(WatchDefinition watch, std::string service_base, std::function<double()> random)
    : watch_(std::move(watch)),
      service_base_(std::move(service_base)),
      schedule_(WatchSchedule::kDefaultInterval, IsLoopbackService(service_base_), std::move(random)) {}

WatchPoller::~WatchPoller() {
  if (cancel_ != nullptr) cancel_->Cancel();
  if (thread_.joinable()) thread_.join();
  delete cancel_;
}

void WatchPoller::Begin(std::function<void()> ended) {
  if (thread_.joinable()) thread_.join();
  auto* cancel = new PostCancel;
  cancel_ = cancel;
  thread_ = std::thread([this, cancel, ended = std::move(ended)] {
    const FormPost post = [&](const std::string& body, const std::string& url) {
      return client_.PostForm(body, url, cancel);
    };
    WatchPoll poll = PollWatch(watch_, post, service_base_);
    if (poll.Cancelled) return;
    poll_ = std::move(poll);
    peers_ = client_.LastPeers();
    ended();
  });
}

WatchPoller::Outcome WatchPoller::Finish(CivilDate today) {
  if (thread_.joinable()) thread_.join();
  // Only after the join, since the thread uses this object while posting.
  delete cancel_;
  cancel_ = nullptr;
  schedule_.RecordPeers(peers_);
  Outcome outcome;
  if (poll_.Refused && WatchDayNewestOrLater(watch_, today)) {
    schedule_.RecordSuccess();
    outcome.NotOnSale = true;
    outcome.Problem = std::move(poll_.Problem);
  } else if (!poll_.Snapshot) {
    // previous_ stays, so the next answer is compared with the last one that arrived.
    schedule_.RecordFailure();
    outcome.Problem = std::move(poll_.Problem);
  } else {
    schedule_.RecordSuccess();
    WatchSnapshot snapshot = std::move(*poll_.Snapshot);
    outcome.Events = CompareWatchAnswers(watch_, previous_ ? &*previous_ : nullptr, snapshot);
    outcome.Trains = snapshot.size();
    outcome.SeatsFound = SeatsFoundText(watch_, snapshot);
    previous_ = std::move(snapshot);
  }
  poll_ = {};
  return outcome;
}

}  // namespace morvane
