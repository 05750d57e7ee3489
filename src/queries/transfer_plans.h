#pragma once

// A plan with one change, for a traveller whose train is full: the stations between the two ends
// by their places, the ticket queries of the two legs through each, paced, and the legs joined
// where the second leaves the change station soon enough after the first arrives.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "queries/paced_requests.h"
#include "queries/route_and_day.h"
#include "queries/typed_queries.h"

namespace morvane {

inline constexpr int kDefaultMinimumChangeMinutes = 20;
inline constexpr int kLongestChangeMinutes = 6 * 60;
inline constexpr std::size_t kMostChangeStations = 6;
// A station is between A and B when the way through it is at most this much longer than the
// straight line: dist(A,X) + dist(X,B) <= 1.25 x dist(A,B).
inline constexpr double kLongestDetour = 1.25;
// The direct query and two per change station; a next day's second legs come out of the same.
inline constexpr std::size_t kTransferRequestBudget = 1 + 2 * kMostChangeStations;

// "20": a whole number of minutes from 1 up to kLongestChangeMinutes; nothing otherwise.
std::optional<int> ParseChangeMinutes(std::string_view text);

// Up to most stations of the station list between from and to (UTF-8 names), by the detour rule
// above, the bigger cities first (rank 3, 2, 1), then the smaller detour. None when either end has
// no place (a name the station list lacks).
std::vector<std::string> ChangeStationsBetween(std::string_view from, std::string_view to,
                                               std::size_t most = kMostChangeStations);

// A ticket row that owns its cells, so that it outlives the answer it was cut from.
class KeptTicketRow {
 public:
  explicit KeptTicketRow(RemainingTicketCells cells);
  KeptTicketRow(const KeptTicketRow& other);
  KeptTicketRow& operator=(const KeptTicketRow& other);

  TicketRow Row() const { return TicketRowOf(views_); }
  const std::vector<std::string>& Cells() const { return cells_; }

 private:
  void Point();
  std::vector<std::string> cells_;
  std::vector<std::string_view> views_;
};

// A train of one leg, its times counted in minutes from midnight of the search's day.
struct TransferLeg {
  CivilDate Date;  // the day it leaves its first station: the day its query asked for
  KeptTicketRow Train;
  int DepartAt = 0;
  int ArriveAt = 0;
};

struct TransferPlan {
  std::string ChangeStation;  // working text
  TransferLeg First;
  TransferLeg Second;
  int WaitMinutes = 0;   // at the change station
  int TotalMinutes = 0;  // from the first departure to the last arrival
  int ArrivalDayOffset() const { return Second.ArriveAt / (24 * 60); }
};

struct TransferSearchRequest {
  RouteAndDay Route;
  std::vector<std::size_t> SeatClasses;  // places in kSeatClasses; empty: any class
  int MinimumChange = kDefaultMinimumChangeMinutes;
  int LongestChange = kLongestChangeMinutes;
  std::size_t Limit = 20;  // plans at most
  CivilDate LastDayOnSale;  // a second leg's next day beyond it is not asked
};

// One ticket query the search made, and what came of it.
struct TransferQuery {
  RouteAndDay Route;
  std::optional<QueryFailure> Failure;
  std::size_t Trains = 0;  // in the answer
};

struct TransferSearch {
  std::vector<TransferLeg> Direct;       // direct trains with seats in a wanted class
  bool DirectAsked = false;              // false: the caller's answer was used
  std::vector<std::string> Stations;     // the change stations chosen, working text, in order
  std::vector<TransferPlan> Plans;       // by arrival, then total time, up to the limit
  std::vector<TransferQuery> Queries;    // in the order asked
  std::size_t Requests = 0;
  bool BudgetSpent = false;              // a query was left unasked
  // The search stopped here: the service failed (unreachable, another page) or the caller gave up.
  std::optional<QueryFailure> Failure;
};

// After each query: (done, total) as PacingProgress tells them, and the query just made.
using TransferProgress = std::function<void(std::size_t done, std::size_t total, const TransferQuery& query)>;

// Asks from to to (unless known_direct holds that answer), then at each change station the first
// legs and, where some of them have seats, the second legs of the search's day; then, with what is
// left of kTransferRequestBudget, the second legs of the next day where a change may fall after
// midnight. One request after another, paced for service_base. A first leg joins a second that
// leaves the change station MinimumChange to LongestChange minutes after it arrives, both with
// seats in a wanted class; of the plans with the same second train at a station only the one
// with the shortest total time stays. A refused query is noted and the search goes on.
TransferSearch SearchTransfers(const FormPost& post, std::string_view service_base,
                               const TransferSearchRequest& request, PacingClock& clock, const PostCancel* cancel,
                               const TransferProgress& progress, TicketAnswer* known_direct = nullptr);

}  // namespace morvane
