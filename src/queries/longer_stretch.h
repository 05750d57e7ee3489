#pragma once

// A longer stretch of the same train: when the wanted stretch is sold out, seats are often kept
// for longer journeys, so boarding a stop or two earlier or leaving later may find some. The
// train's stops come from the timetable site; the stretches that hold the wanted one are asked
// nearest first, paced, within a budget of ticket queries.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "queries/paced_requests.h"
#include "queries/route_and_day.h"
#include "queries/typed_queries.h"
#include "web/form_post_client.h"

namespace morvane {

inline constexpr std::size_t kLongerStretchBudget = 8;

struct LongerStretchQuery {
  RouteAndDay Wanted;                    // the day the train leaves Wanted.From
  std::string TrainCode;                 // working text, as typed (TypedTrainCode)
  std::vector<std::size_t> SeatClasses;  // places in kSeatClasses; empty: any class
  bool All = false;                      // every stretch with seats within the budget, not the first
  CivilDate Today;                       // the first day on sale
};

enum class StretchOutcome {
  kSeats,           // the train is listed with seats in a wanted class
  kNoSeats,         // listed, none in a wanted class
  kTrainNotListed,  // the answer does not list the train between the two stops
  kNotOnSale,       // its day (boarding the day before) is not sold: not asked
  kFailed,          // the query failed; Failure says how
};

struct TriedStretch {
  std::size_t Board = 0;  // places in LongerStretches::Stops
  std::size_t Leave = 0;
  int Earlier = 0;        // stops before the wanted boarding stop
  int Later = 0;          // stops after the wanted leaving stop
  RouteAndDay Route;      // its stations and the day the train leaves Board
  int DaysEarlier = 0;    // Route's day before the wanted day (boarding earlier, before midnight)
  StretchOutcome Outcome = StretchOutcome::kNotOnSale;
  std::optional<QueryFailure> Failure;
  std::vector<std::string> Cells;  // the train's ticket row (kSeats, kNoSeats)

  // The train's ticket row, valid during the call (kSeats and kNoSeats only).
  void WithRow(const std::function<void(const TicketRow&)>& use) const;
};

struct LongerStretches {
  std::vector<std::string> Stops;  // the timetable's stations, working text
  std::vector<int> DepartDays;     // days after the train's first departure that it leaves each stop
  std::size_t WantedBoard = 0;
  std::size_t WantedLeave = 0;
  std::size_t Stretches = 0;       // stretches of the stops that hold the wanted one
  std::vector<TriedStretch> Tried; // in the order asked
  std::size_t Found = 0;           // of Tried, with seats
  std::size_t Requests = 0;        // ticket queries made (the timetable's not counted)
  bool Cancelled = false;
};

enum class StretchProblemKind {
  kTimetableFailed,  // Timetable says how
  kNoStops,          // the timetable lists no stop of the train
  kNotAStop,         // Station (working text, as asked) is not one of the train's stops
  kWrongWay,         // the train reaches the wanted arrival before the departure
};

struct StretchProblem {
  StretchProblemKind Kind = StretchProblemKind::kTimetableFailed;
  QueryFailure Timetable;
  std::string Station;
};

// The stretches that hold wanted (board, leave), nearest first: one stop earlier, one later, both,
// two earlier, two later, ... (fewer stops added first, then the more even, then earlier first).
std::vector<std::pair<std::size_t, std::size_t>> StretchesAround(std::size_t stops, std::size_t board,
                                                                 std::size_t leave);

// The place among stops of a station asked for: its exact name, else the first stop whose name
// begins with it (北京 for 北京南).
std::optional<std::size_t> StopOf(const std::vector<std::string>& stops, const std::string& station);

// The timetable's stops, then the stretches around the wanted one, at most kLongerStretchBudget
// ticket queries, paced for ticket_base; each stretch handed to on_tried as it comes out, then
// progress told for those asked.
std::variant<LongerStretches, StretchProblem> FindLongerStretches(
    const FormPost& post, std::string_view ticket_base, std::string_view timetable_base,
    const LongerStretchQuery& query, PacingClock& clock, const PostCancel* cancel, const PacingProgress& progress,
    const std::function<void(const LongerStretches&, const TriedStretch&)>& on_tried = {});

// Where to board and where to leave, UTF-8, one short line: "在 济南西 上车（比 泰安 早一站），在 南京南 下车".
std::string StretchLineChinese(const LongerStretches& found, const TriedStretch& stretch);
// The same in English: "board at 济南西 (1 stop before 泰安), leave at 南京南".
std::string StretchLineEnglish(const LongerStretches& found, const TriedStretch& stretch);

// A window's seats cell, UTF-8: the classes asked for (any class when none) with seats, "二等座 5，一等座 有";
// for a stretch without, what became of it ("无票", "未列出该车次", "未开售", "查询失败").
std::string StretchSeatsChinese(const TriedStretch& stretch, const std::vector<std::size_t>& classes);

// An outcome's key in JSON ("no_seats"), its English words ("no seats") and its Chinese ("无票").
struct StretchOutcomeWords {
  std::string_view Key;
  std::string_view English;
  std::string_view Chinese;
};
const StretchOutcomeWords& WordsOf(StretchOutcome outcome);

}  // namespace morvane
