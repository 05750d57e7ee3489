#include "queries/longer_stretch.h"

#include <algorithm>
#include <array>

#include "queries/remaining_ticket_query.h"
#include "queries/ticket_facts.h"
#include "web/text_primitives.h"

namespace morvane {

namespace {

constexpr int kMinutesPerDay = 24 * 60;

struct StopTimes {
  std::optional<int> Arrive;
  std::optional<int> Depart;
  std::optional<int> Running;  // since the first departure, at the arrival
  long Dwell = 0;
};

// The day after the first departure that the train leaves each stop: from the running time
// where the first departure and the stop's running time read, else by the clock going round.
std::vector<int> DepartDaysOf(const std::vector<StopTimes>& stops) {
  std::vector<int> days;
  const std::optional<int> start = stops.empty() ? std::nullopt : stops.front().Depart;
  int day = 0;
  std::optional<int> last;  // the last clock seen
  const auto see = [&](std::optional<int> clock) {
    if (!clock) return;
    if (last && *clock < *last) ++day;
    last = clock;
  };
  for (std::size_t i = 0; i < stops.size(); ++i) {
    const StopTimes& stop = stops[i];
    see(stop.Arrive);
    see(stop.Depart);
    const std::optional<int> running = i == 0 ? std::optional<int>(0) : stop.Running;
    if (start && running) {
      day = static_cast<int>((*start + *running + stop.Dwell) / kMinutesPerDay);
    }
    days.push_back(day);
  }
  return days;
}

// "一", "两", "3": how many stops, in a Chinese line.
std::string ChineseCount(int count) {
  if (count == 1) return "一";
  if (count == 2) return "两";
  return std::to_string(count);
}

StretchProblem ProblemOf(StretchProblemKind kind, std::string station = {}) {
  StretchProblem problem;
  problem.Kind = kind;
  problem.Station = std::move(station);
  return problem;
}

std::string EnglishStops(int count) { return std::to_string(count) + (count == 1 ? " stop" : " stops"); }

}  // namespace

void TriedStretch::WithRow(const std::function<void(const TicketRow&)>& use) const {
  std::vector<std::string_view> views(Cells.begin(), Cells.end());
  use(TicketRowOf(views));
}

std::vector<std::pair<std::size_t, std::size_t>> StretchesAround(std::size_t stops, std::size_t board,
                                                                 std::size_t leave) {
  struct Around {
    std::size_t earlier, later;
  };
  std::vector<Around> around;
  for (std::size_t earlier = 0; earlier <= board; ++earlier) {
    for (std::size_t later = 0; leave + later < stops; ++later) {
      if (earlier + later > 0) around.push_back({earlier, later});
    }
  }
  std::stable_sort(around.begin(), around.end(), [](const Around& a, const Around& b) {
    const auto key = [](const Around& x) {
      return std::array<std::size_t, 3>{x.earlier + x.later, std::max(x.earlier, x.later), x.later};
    };
    return key(a) < key(b);
  });
  std::vector<std::pair<std::size_t, std::size_t>> stretches;
  for (const Around& a : around) stretches.emplace_back(board - a.earlier, leave + a.later);
  return stretches;
}

std::optional<std::size_t> StopOf(const std::vector<std::string>& stops, const std::string& station) {
  if (station.empty()) return std::nullopt;
  const auto exact = std::find(stops.begin(), stops.end(), station);
  if (exact != stops.end()) return static_cast<std::size_t>(exact - stops.begin());
  const auto begins = std::find_if(stops.begin(), stops.end(),
                                   [&](const std::string& stop) { return stop.starts_with(station); });
  if (begins != stops.end()) return static_cast<std::size_t>(begins - stops.begin());
  return std::nullopt;
}

std::variant<LongerStretches, StretchProblem> FindLongerStretches(
    const FormPost& post, std::string_view ticket_base, std::string_view timetable_base,
    const LongerStretchQuery& query, PacingClock& clock, const PostCancel* cancel, const PacingProgress& progress,
    const std::function<void(const LongerStretches&, const TriedStretch&)>& on_tried) {
  LongerStretches found;
  std::vector<StopTimes> times;
  const auto timetable = QueryTimetable(post, timetable_base, query.TrainCode, [&](const TimetableStop& stop) {
    found.Stops.emplace_back(TrimBlanks(stop.Station));
    times.push_back({ClockMinutes(stop.Arrive), ClockMinutes(stop.Depart), stop.RunningMinutes,
                     stop.StopMinutes.value_or(0)});
  });
  if (const auto* failure = std::get_if<QueryFailure>(&timetable)) {
    return StretchProblem{StretchProblemKind::kTimetableFailed, *failure, {}};
  }
  if (found.Stops.empty()) return ProblemOf(StretchProblemKind::kNoStops);
  found.DepartDays = DepartDaysOf(times);
  const auto board = StopOf(found.Stops, query.Wanted.From);
  if (!board) return ProblemOf(StretchProblemKind::kNotAStop, query.Wanted.From);
  const auto leave = StopOf(found.Stops, query.Wanted.To);
  if (!leave) return ProblemOf(StretchProblemKind::kNotAStop, query.Wanted.To);
  if (*leave <= *board) return ProblemOf(StretchProblemKind::kWrongWay);
  found.WantedBoard = *board;
  found.WantedLeave = *leave;

  const auto stretches = StretchesAround(found.Stops.size(), *board, *leave);
  found.Stretches = stretches.size();
  RequestPacer pacer(RequestPacing::ForService(ticket_base, kLongerStretchBudget),
                     std::min(stretches.size(), kLongerStretchBudget), clock, cancel, progress);
  PacedTicketQueries tickets(post, ticket_base, pacer);
  const CivilDate last_on_sale = AddDays(query.Today, kQueryDayCount - 1);
  for (const auto& [from, to] : stretches) {
    TriedStretch tried;
    tried.Board = from;
    tried.Leave = to;
    tried.Earlier = static_cast<int>(*board - from);
    tried.Later = static_cast<int>(to - *leave);
    tried.DaysEarlier = found.DepartDays[*board] - found.DepartDays[from];
    tried.Route = {AddDays(query.Wanted.Date, -tried.DaysEarlier), found.Stops[from], found.Stops[to]};
    if (tried.Route.Date < query.Today || tried.Route.Date > last_on_sale) {
      found.Tried.push_back(std::move(tried));
      if (on_tried) on_tried(found, found.Tried.back());
      continue;
    }
    auto answer = tickets.Ask(tried.Route);
    if (!answer) break;  // the budget is spent
    if (auto* failure = std::get_if<QueryFailure>(&*answer)) {
      if (failure->Kind == QueryFailureKind::kCancelled) {
        found.Cancelled = true;
        break;
      }
      tried.Outcome = StretchOutcome::kFailed;
      tried.Failure = std::move(*failure);
    } else {
      tried.Outcome = StretchOutcome::kTrainNotListed;
      ScanTickets(std::get<TicketAnswer>(*answer), [](std::string_view) {}, [&](const TicketRow& row) {
        if (tried.Outcome != StretchOutcome::kTrainNotListed || row.TrainCode != query.TrainCode ||
            TrimBlanks(row.FromStation) != tried.Route.From || TrimBlanks(row.ToStation) != tried.Route.To) {
          return;
        }
        tried.Cells.assign(row.Cells.begin(), row.Cells.end());
        tried.Outcome = row.HasSeatsIn(query.SeatClasses) ? StretchOutcome::kSeats : StretchOutcome::kNoSeats;
      });
    }
    const bool seats = tried.Outcome == StretchOutcome::kSeats;
    found.Found += seats ? 1 : 0;
    found.Tried.push_back(std::move(tried));
    if (on_tried) on_tried(found, found.Tried.back());
    pacer.Done();
    if (seats && !query.All) break;
  }
  found.Requests = pacer.Requests();
  return found;
}

std::string StretchLineChinese(const LongerStretches& found, const TriedStretch& stretch) {
  std::string line = "在 " + Utf8FromAnsi(found.Stops[stretch.Board]) + " 上车";
  if (stretch.Earlier > 0) {
    line += "（比 " + Utf8FromAnsi(found.Stops[found.WantedBoard]) + " 早" + ChineseCount(stretch.Earlier) + "站";
    if (stretch.DaysEarlier == 1) line += "，前一天";
    if (stretch.DaysEarlier > 1) line += "，提前" + std::to_string(stretch.DaysEarlier) + "天";
    line += "）";
  }
  line += "，在 " + Utf8FromAnsi(found.Stops[stretch.Leave]) + " 下车";
  if (stretch.Later > 0) {
    line += "（比 " + Utf8FromAnsi(found.Stops[found.WantedLeave]) + " 晚" + ChineseCount(stretch.Later) + "站）";
  }
  return line;
}

std::string StretchLineEnglish(const LongerStretches& found, const TriedStretch& stretch) {
  std::string line = "board at " + Utf8FromAnsi(found.Stops[stretch.Board]);
  if (stretch.Earlier > 0) {
    line += " (" + EnglishStops(stretch.Earlier) + " before " + Utf8FromAnsi(found.Stops[found.WantedBoard]);
    if (stretch.DaysEarlier == 1) line += ", the day before";
    if (stretch.DaysEarlier > 1) line += ", " + std::to_string(stretch.DaysEarlier) + " days before";
    line += ")";
  }
  line += ", leave at " + Utf8FromAnsi(found.Stops[stretch.Leave]);
  if (stretch.Later > 0) {
    line += " (" + EnglishStops(stretch.Later) + " after " + Utf8FromAnsi(found.Stops[found.WantedLeave]) + ")";
  }
  return line;
}

const StretchOutcomeWords& WordsOf(StretchOutcome outcome) {
  // In the order of StretchOutcome.
  static constexpr StretchOutcomeWords kWords[] = {
      {"seats", "seats", "有票"},
      {"no_seats", "no seats", "无票"},
      {"train_not_listed", "the answer does not list the train between these stops", "未列出该车次"},
      {"not_on_sale", "not asked: the day is not on sale", "未开售"},
      {"failed", "failed", "查询失败"},
  };
  return kWords[static_cast<std::size_t>(outcome)];
}

std::string StretchSeatsChinese(const TriedStretch& stretch, const std::vector<std::size_t>& classes) {
  if (stretch.Outcome != StretchOutcome::kSeats) return std::string(WordsOf(stretch.Outcome).Chinese);
  std::string seats;
  stretch.WithRow([&](const TicketRow& row) { seats = SeatsLeftText(row, classes, "，"); });
  return seats;
}

}  // namespace morvane
