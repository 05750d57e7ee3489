#include "queries/transfer_plans.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>

#include "queries/station_places.h"
#include "queries/ticket_facts.h"
#include "web/text_primitives.h"

namespace morvane {

namespace {

constexpr int kDayMinutes = 24 * 60;

struct Candidate {
  const StationPlace* place;
  double detour;  // the way through it over the straight line
};

// The trains of an answer that have seats in a wanted class and times that read, their times
// counted from midnight of the search's day (day_index days before the answer's day).
std::vector<TransferLeg> SeatedLegs(TicketAnswer& answer, CivilDate date, int day_index,
                                    const std::vector<std::size_t>& seat_classes, std::size_t& trains) {
  std::vector<TransferLeg> legs;
  trains = ScanTickets(answer, [](std::string_view) {}, [&](const TicketRow& row) {
    const auto depart = row.DepartMinutes();
    const auto duration = row.DurationMinutes();
    if (!depart || !duration || !row.HasSeatsIn(seat_classes)) return;
    const int depart_at = day_index * kDayMinutes + *depart;
    legs.push_back({date, KeptTicketRow(row.Cells), depart_at, depart_at + *duration});
  });
  return legs;
}

bool EarlierArrival(const TransferLeg& a, const TransferLeg& b) {
  return a.ArriveAt != b.ArriveAt ? a.ArriveAt < b.ArriveAt : a.DepartAt > b.DepartAt;
}

}  // namespace

std::optional<int> ParseChangeMinutes(std::string_view text) {
  if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  int minutes = 0;
  for (const char c : text) minutes = minutes * 10 + (c - '0');
  if (minutes < 1 || minutes > kLongestChangeMinutes) return std::nullopt;
  return minutes;
}

std::vector<std::string> ChangeStationsBetween(std::string_view from, std::string_view to, std::size_t most) {
  const StationPlace* a = StationPlaceNamed(from);
  const StationPlace* b = StationPlaceNamed(to);
  if (a == nullptr || b == nullptr || a == b) return {};
  const double straight = StraightKm(*a, *b);
  if (straight <= 0) return {};
  std::vector<Candidate> between;
  for (const StationPlace& x : StationPlaces()) {
    if (&x == a || &x == b) continue;
    const double way = StraightKm(*a, x) + StraightKm(x, *b);
    if (way <= kLongestDetour * straight) between.push_back({&x, way / straight});
  }
  std::stable_sort(between.begin(), between.end(), [](const Candidate& x, const Candidate& y) {
    if (x.place->rank != y.place->rank) return x.place->rank > y.place->rank;
    return x.detour < y.detour;
  });
  std::vector<std::string> names;
  for (std::size_t i = 0; i < between.size() && i < most; ++i) names.emplace_back(between[i].place->name);
  return names;
}

KeptTicketRow::KeptTicketRow(RemainingTicketCells cells) : cells_(cells.begin(), cells.end()) { Point(); }

KeptTicketRow::KeptTicketRow(const KeptTicketRow& other) : cells_(other.cells_) { Point(); }

KeptTicketRow& KeptTicketRow::operator=(const KeptTicketRow& other) {
  if (this != &other) {
    cells_ = other.cells_;
    Point();
  }
  return *this;
}

void KeptTicketRow::Point() { views_.assign(cells_.begin(), cells_.end()); }

TransferSearch SearchTransfers(const FormPost& post, std::string_view service_base,
                               const TransferSearchRequest& request, PacingClock& clock, const PostCancel* cancel,
                               const TransferProgress& progress, TicketAnswer* known_direct) {
  TransferSearch search;
  const RouteAndDay& route = request.Route;
  for (const std::string& name : ChangeStationsBetween(Utf8FromAnsi(route.From), Utf8FromAnsi(route.To))) {
    search.Stations.push_back(AnsiFromUtf8(name));
  }

  // The queries still to come, told as the total; it changes as the answers say what is needed.
  std::size_t planned = (known_direct == nullptr ? 1 : 0) + 2 * search.Stations.size();
  const auto capped = [&] { return std::min(planned, kTransferRequestBudget); };
  RequestPacer pacer(RequestPacing::ForService(service_base, kTransferRequestBudget), capped(), clock, cancel,
                     [&](std::size_t done, std::size_t) {
                       if (progress) progress(done, std::max(done, capped()), search.Queries.back());
                     });
  PacedTicketQueries queries(post, service_base, pacer);

  // The answer of one query, or nothing when the search ends there.
  const auto ask = [&](const RouteAndDay& asked) -> std::optional<TicketAnswer> {
    auto result = queries.Ask(asked);
    if (!result) {
      search.BudgetSpent = true;
      return std::nullopt;
    }
    TransferQuery& noted = search.Queries.emplace_back(TransferQuery{asked, std::nullopt, 0});
    if (auto* failure = std::get_if<QueryFailure>(&*result)) {
      noted.Failure = *failure;
      if (failure->Kind != QueryFailureKind::kRefused) search.Failure = *failure;
      pacer.Done();
      return std::nullopt;
    }
    return std::move(std::get<TicketAnswer>(*result));
  };
  // The seated legs of one answer, the query told done once they are cut.
  const auto legs_of = [&](TicketAnswer& answer, CivilDate date, int day_index) {
    auto legs = SeatedLegs(answer, date, day_index, request.SeatClasses, search.Queries.back().Trains);
    pacer.Done();
    return legs;
  };

  if (known_direct != nullptr) {
    std::size_t trains = 0;
    search.Direct = SeatedLegs(*known_direct, route.Date, 0, request.SeatClasses, trains);
  } else {
    search.DirectAsked = true;
    if (auto answer = ask(route)) search.Direct = legs_of(*answer, route.Date, 0);
    if (search.Failure) {
      search.Requests = pacer.Requests();
      return search;
    }
  }
  std::stable_sort(search.Direct.begin(), search.Direct.end(), EarlierArrival);

  // Each station's first legs and the days a change there may fall on: from the earliest arrival
  // plus the shortest change to the latest plus the longest.
  struct Through {
    const std::string* station;
    std::vector<TransferLeg> firsts;
    std::set<int> days;
    std::vector<TransferLeg> seconds;
  };
  std::vector<Through> throughs;
  const auto ask_seconds = [&](Through& through, int day) {
    const RouteAndDay second_route{AddDays(route.Date, day), *through.station, route.To};
    if (auto answer = ask(second_route)) {
      auto legs = legs_of(*answer, second_route.Date, day);
      through.seconds.insert(through.seconds.end(), std::make_move_iterator(legs.begin()),
                             std::make_move_iterator(legs.end()));
    }
  };
  // The search's own day at every station first; the next days with the budget that is left, so
  // that a late first leg does not cost a station its turn.
  for (const std::string& station : search.Stations) {
    if (search.Failure || search.BudgetSpent) break;
    Through& through = throughs.emplace_back(Through{&station, {}, {}, {}});
    auto first_answer = ask({route.Date, route.From, station});
    if (!first_answer) {
      if (!search.Failure && !search.BudgetSpent) --planned;  // refused: no second leg to ask
      continue;
    }
    through.firsts = legs_of(*first_answer, route.Date, 0);
    for (const TransferLeg& first : through.firsts) {
      for (int day = (first.ArriveAt + request.MinimumChange) / kDayMinutes;
           day <= (first.ArriveAt + request.LongestChange) / kDayMinutes; ++day) {
        if (AddDays(route.Date, day) <= request.LastDayOnSale) through.days.insert(day);
      }
    }
    planned = planned - 1 + through.days.size();
    if (through.days.contains(0)) ask_seconds(through, 0);
  }
  for (Through& through : throughs) {
    for (const int day : through.days) {
      if (search.Failure || search.BudgetSpent) break;
      if (day > 0) ask_seconds(through, day);
    }
  }

  std::vector<TransferPlan> plans;
  for (const Through& through : throughs) {
    // Each second train with the latest first train that makes the change: the shortest journey.
    for (const TransferLeg& second : through.seconds) {
      const TransferLeg* best = nullptr;
      for (const TransferLeg& first : through.firsts) {
        const int wait = second.DepartAt - first.ArriveAt;
        if (wait < request.MinimumChange || wait > request.LongestChange) continue;
        if (first.Train.Row().TrainCode == second.Train.Row().TrainCode) continue;  // the same train: no change
        if (best == nullptr || first.DepartAt > best->DepartAt) best = &first;
      }
      if (best == nullptr) continue;
      plans.push_back(
          {*through.station, *best, second, second.DepartAt - best->ArriveAt, second.ArriveAt - best->DepartAt});
    }
  }

  std::stable_sort(plans.begin(), plans.end(), [](const TransferPlan& a, const TransferPlan& b) {
    return std::tie(a.Second.ArriveAt, a.TotalMinutes) < std::tie(b.Second.ArriveAt, b.TotalMinutes);
  });
  if (plans.size() > request.Limit) plans.erase(plans.begin() + static_cast<std::ptrdiff_t>(request.Limit), plans.end());
  search.Plans = std::move(plans);
  search.Requests = pacer.Requests();
  return search;
}

}  // namespace morvane
