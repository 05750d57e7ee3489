/*
 * Spaces out and counts the requests of one run, and keeps ticket answers for reuse. The run over
 * several days builds a pacer and a ticket asker that holds it by reference, so the pacer must
 * outlive the asker. Each ask looks among the kept answers first and takes a turn from the pacer
 * only when it finds none. The caller then reports the unit as done, which moves progress
 * independently of the request count.
 */
#include "queries/paced_requests.h"

#include <algorithm>
#include <thread>

#include "queries/loopback_service.h"

namespace morvane {

namespace {

class SystemClock final : public PacingClock {
 public:
  std::chrono::system_clock::time_point Now() override { return std::chrono::system_clock::now(); }
  void Sleep(std::chrono::milliseconds duration, const PostCancel* cancel) override {
    constexpr std::chrono::milliseconds kSlice{50};
    // The end is set on the steady clock, so a change of the system time does not stretch the
    // sleep. A wait of 120 ms runs as slices of 50, 50 and 20.
    const auto end = std::chrono::steady_clock::now() + duration;
    while (cancel == nullptr || !cancel->IsCancelled()) {
      const auto now = std::chrono::steady_clock::now();
      if (now >= end) return;
      std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(end - now, kSlice));
    }
  }
};

}  // namespace

PacingClock& SystemPacingClock() {
  static SystemClock clock;
  return clock;
}

RequestPacing RequestPacing::ForService(std::string_view service_base, std::size_t budget) {
  return {budget, IsLoopbackService(service_base) ? std::chrono::milliseconds{0} : kRemoteGap};
}

RequestPacer::RequestPacer(RequestPacing pacing, std::size_t total, PacingClock& clock, const PostCancel* cancel,
                           PacingProgress progress)
    : pacing_(pacing), total_(total), clock_(clock), cancel_(cancel), progress_(std::move(progress)) {}

RequestPacer::Turn RequestPacer::Wait() {
  if (Cancelled()) return Turn::kCancelled;
  if (requests_ >= pacing_.Budget) return Turn::kBudgetSpent;
  if (last_start_ && pacing_.Gap.count() > 0) {
    const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(clock_.Now() - *last_start_);
    if (since < pacing_.Gap) clock_.Sleep(pacing_.Gap - since, cancel_);
    // The caller may have given up during the sleep; checked here, such a turn is neither counted
    // nor sent.
    if (Cancelled()) return Turn::kCancelled;
  }
  // Taken after the sleep, so the gap runs from start to start: with a gap of 1000 ms and a
  // request that took 300, the next turn sleeps 700.
  last_start_ = clock_.Now();
  ++requests_;
  return Turn::kGo;
}

void RequestPacer::Done() {
  ++done_;
  if (progress_) progress_(done_, total_);
}

PacedTicketQueries::PacedTicketQueries(const FormPost& post, std::string_view service_base, RequestPacer& pacer)
    : post_(post), service_base_(service_base), pacer_(pacer) {}

std::optional<std::variant<TicketAnswer, QueryFailure>> PacedTicketQueries::Ask(const RouteAndDay& route) {
  const auto minute = std::chrono::duration_cast<std::chrono::minutes>(pacer_.Clock().Now().time_since_epoch());
  const Key key{route.From, route.To, route.Date, minute.count()};
  // A kept answer returns before the pacer is asked, so it costs no budget and no wait.
  if (const auto kept = kept_.find(key); kept != kept_.end()) return kept->second;
  switch (pacer_.Wait()) {
    case RequestPacer::Turn::kBudgetSpent:
      return std::nullopt;
    case RequestPacer::Turn::kCancelled:
      return QueryFailure{QueryFailureKind::kCancelled, QueryStep::kTickets, {}, PostFailureKind::kOther};
    case RequestPacer::Turn::kGo:
      break;
  }
  auto answer = PostTickets(post_, service_base_, route);
  // A cancelled exchange is not an answer of the minute: asking again may get one.
  const auto* failure = std::get_if<QueryFailure>(&answer);
  // Other failures are kept like answers, so the same question within the minute gets the same
  // failure without a new request.
  if (failure == nullptr || failure->Kind != QueryFailureKind::kCancelled) kept_.emplace(key, answer);
  return answer;
}

std::optional<std::string> TicketDaysProblem(int days, CivilDate first, CivilDate today, std::string_view name) {
  const std::string named(name);
  if (days < 1 || days > kMostTicketDays) {
    return named + " takes 1 to " + std::to_string(kMostTicketDays) + " days";
  }
  const CivilDate last_on_sale = AddDays(today, kQueryDayCount - 1);
  // Both ends count, hence days - 1: with today 1 May the last day on sale is 15 May, so 6 days
  // from 10 May pass and 7 do not.
  if (AddDays(first, days - 1) > last_on_sale) {
    return named + " " + std::to_string(days) + " from " + IsoDate(first) + " goes past " + IsoDate(last_on_sale) +
           ", the last day on sale";
  }
  return std::nullopt;
}

std::size_t QueryTicketDays(const FormPost& post, std::string_view service_base, const RouteAndDay& route, int days,
                            PacingClock& clock, const PostCancel* cancel, const PacingProgress& progress,
                            const std::function<void(TicketDay&)>& on_day) {
  // A negative number of days becomes 0 before the cast, which would otherwise wrap to a huge
  // budget.
  const std::size_t count = static_cast<std::size_t>(std::max(days, 0));
  RequestPacer pacer(RequestPacing::ForService(service_base, count), count, clock, cancel, progress);
  PacedTicketQueries queries(post, service_base, pacer);
  for (int i = 0; i < days; ++i) {
    RouteAndDay day = route;
    day.Date = AddDays(route.Date, i);
    auto result = queries.Ask(day);
    // Only a spent budget gives nothing. Cancelling comes back as a failure, so the loop goes on
    // and hands each remaining day on as cancelled.
    if (!result) break;
    TicketDay handed{day.Date, std::move(*result)};
    on_day(handed);
    pacer.Done();
  }
  return pacer.Requests();
}

}  // namespace morvane
