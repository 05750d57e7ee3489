#pragma once

// How a run that asks a service several times asks it: one request after another, at most a
// budget of them, at least a gap apart against a service elsewhere (none against one on this
// machine), progress told after each, and given up when the caller cancels. The remaining-ticket
// answers of one run are kept by route, day and minute, so that no query goes out twice.

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>

#include "queries/route_and_day.h"
#include "queries/typed_queries.h"
#include "web/form_post_client.h"

namespace morvane {

// The clock a paced run reads and sleeps on; tests give one whose sleep only moves its time on.
class PacingClock {
 public:
  virtual ~PacingClock() = default;
  virtual std::chrono::system_clock::time_point Now() = 0;
  // Sleeps for duration, or less once cancel (which may be null) is cancelled.
  virtual void Sleep(std::chrono::milliseconds duration, const PostCancel* cancel) = 0;
};

// The system's clock; its sleep looks at the cancel every 50 ms.
PacingClock& SystemPacingClock();

struct RequestPacing {
  std::size_t Budget = 15;              // requests at most in one run
  std::chrono::milliseconds Gap{1000};  // between the start of one request and the next

  // A service elsewhere is asked at most once a second; one on this machine without a pause.
  static constexpr std::chrono::milliseconds kRemoteGap{1000};
  static RequestPacing ForService(std::string_view service_base, std::size_t budget);
};

// (done, total): after each unit of work of the run, asked or taken from what was kept.
using PacingProgress = std::function<void(std::size_t done, std::size_t total)>;

// The rule itself, for any kind of request.
class RequestPacer {
 public:
  RequestPacer(RequestPacing pacing, std::size_t total, PacingClock& clock, const PostCancel* cancel,
               PacingProgress progress);

  enum class Turn { kGo, kBudgetSpent, kCancelled };
  // Before a request: waits out the gap since the last one began, unless the budget is spent or
  // the caller gave up.
  Turn Wait();
  // A unit of work done (a request or an answer already kept): progress is told.
  void Done();

  std::size_t Requests() const { return requests_; }
  bool Cancelled() const { return cancel_ != nullptr && cancel_->IsCancelled(); }
  PacingClock& Clock() { return clock_; }

 private:
  RequestPacing pacing_;
  std::size_t total_;
  PacingClock& clock_;
  const PostCancel* cancel_;
  PacingProgress progress_;
  std::size_t requests_ = 0;
  std::size_t done_ = 0;
  std::optional<std::chrono::system_clock::time_point> last_start_;
};

// Remaining-ticket queries through a pacer, each answer kept for the run by route, day and the
// minute it was asked in.
class PacedTicketQueries {
 public:
  PacedTicketQueries(const FormPost& post, std::string_view service_base, RequestPacer& pacer);

  // The answer (a copy of the kept one: scanning consumes it), or why there is none; nothing
  // when the budget is spent. A cancelled caller gets kCancelled without a request. The caller
  // tells the pacer when it is done with the answer.
  std::optional<std::variant<TicketAnswer, QueryFailure>> Ask(const RouteAndDay& route);

 private:
  using Key = std::tuple<std::string, std::string, CivilDate, std::int64_t>;
  const FormPost& post_;
  std::string service_base_;
  RequestPacer& pacer_;
  std::map<Key, std::variant<TicketAnswer, QueryFailure>> kept_;
};

// ---- Several days

inline constexpr int kMostTicketDays = kQueryDayCount;

// A problem with a number of days from first (nothing when it is fine): 1 to kMostTicketDays, and
// the last one still on sale (today's kQueryDayCount days). name is how the front door names the
// number ("--days").
std::optional<std::string> TicketDaysProblem(int days, CivilDate first, CivilDate today, std::string_view name);

struct TicketDay {
  CivilDate Date;
  std::variant<TicketAnswer, QueryFailure> Result;
};

// The remaining tickets of route for days consecutive days from route.Date, paced for
// service_base (a budget of one request a day), each day handed on as it is in: a failed day as
// its failure, and the next day is asked all the same. A cancelled run hands the days not asked on
// as kCancelled. Returns the number of requests made.
std::size_t QueryTicketDays(const FormPost& post, std::string_view service_base, const RouteAndDay& route, int days,
                            PacingClock& clock, const PostCancel* cancel, const PacingProgress& progress,
                            const std::function<void(TicketDay&)>& on_day);

}  // namespace morvane
