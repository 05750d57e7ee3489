#pragma once

// The day cells above the ticket list: one cell for each day on sale of one route, how many of
// its trains have seats in the classes the user cares about, what the cell's colour says, and the
// day's answer kept for showing it in the list. Texts are UTF-8. Pure.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "queries/paced_requests.h"
#include "queries/query_dates.h"
#include "queries/typed_queries.h"

namespace morvane {

// The key of the command that fills the cells ("多日余票").
inline constexpr const char* kDayCellsKey = "Ctrl+D";

// Today and the days after it that the service sells.
std::vector<CivilDate> DaysOnSale(CivilDate today);

// "周六"
std::string WeekdayName(CivilDate date);
// "1/9 周六": the cell's caption.
std::string DayCellCaption(CivilDate date);
// The caption's shorter forms, for a row too narrow for the first, widest first: "12/27 周二",
// "12/27 二", the same in a smaller face, and "27 二" where the row says the month already (its
// first cell and the first of a month keep it).
enum class DayCaptionForm { kFull, kShortWeekday, kSmallShortWeekday, kSmallDayOnly };
inline constexpr DayCaptionForm kDayCaptionForms[] = {DayCaptionForm::kFull, DayCaptionForm::kShortWeekday,
                                                      DayCaptionForm::kSmallShortWeekday, DayCaptionForm::kSmallDayOnly};
std::string DayCellCaption(CivilDate date, DayCaptionForm form, bool first_in_row);
// "1月9日 周六": the day in tooltips and accessible names.
std::string DayCellLongDate(CivilDate date);

// The trains of an answer, those that sell one of the classes (places in kSeatClasses; every
// class when empty) and those that have seats left in one ("有" or a number above 0). Scans a
// copy: the answer stays.
struct DaySeatCount {
  std::size_t Trains = 0;
  std::size_t Selling = 0;  // a cell that does not read counts as selling
  std::size_t WithSeats = 0;
};
DaySeatCount CountTrainsWithSeats(const TicketAnswer& answer, std::span<const std::size_t> classes);

// What a cell's colour says: not asked or failed; no train with seats; fewer than half of the
// trains that sell the classes have seats; half of them or more. Measured against the trains that
// sell the classes, so that the six sleeper trains of a route of sixty read as the day they are.
enum class DaySeatLevel { kUnknown, kNone, kFew, kMany };
DaySeatLevel SeatLevelOf(const DaySeatCount& count);
// What the colours mean, for the legend: "蓝：半数及以上车次有票" and so on, one line a level.
std::string DayCellsLegend();

// The choices of classes the cells count: a caption and the places in kSeatClasses (none: any).
struct DayCellClassChoice {
  std::string Caption;
  std::vector<std::size_t> Classes;
};
const std::vector<DayCellClassChoice>& DayCellClassChoices();

enum class DayCellState { kNotAsked, kAnswered, kFailed };

struct DayCell {
  CivilDate Date;
  DayCellState State = DayCellState::kNotAsked;
  DaySeatCount Count;                  // kAnswered
  std::string Failure;                 // kFailed: the window's message, QueryFailureMessage
  std::optional<TicketAnswer> Answer;  // kAnswered: as it came, for the list
  std::int64_t AskedMinute = 0;        // minutes since the epoch when it came
};

// The number the cell shows ("12", "×" failed, "—" not asked), its accessible name, and its
// tooltip, which names the classes counted.
std::string DayCellNumber(const DayCell& cell);
std::string DayCellName(const DayCell& cell);
std::string DayCellTooltip(const DayCell& cell, const std::vector<std::size_t>& classes);

// The cells of one route, from the day they were begun on.
class RouteDayCells {
 public:
  // Starts over for the stations (working text) with today's days on sale, none asked.
  void Begin(const std::string& from, const std::string& to, CivilDate today);
  void Clear();

  bool Holds(const std::string& from, const std::string& to) const {
    return !cells_.empty() && from == from_ && to == to_;
  }
  bool Empty() const { return cells_.empty(); }
  const std::vector<DayCell>& Cells() const { return cells_; }
  const std::string& From() const { return from_; }
  const std::string& To() const { return to_; }
  // The cell of date; nothing when the strip has no such day.
  std::optional<std::size_t> IndexOf(CivilDate date) const;

  // A day's answer or failure, asked at minute, counted for the classes chosen. A day that was
  // cancelled keeps what it had; so does a day the strip does not hold.
  void Take(const TicketDay& day, std::int64_t minute);
  // The classes counted (places in kSeatClasses, empty for all): every kept answer counted again.
  void CountClasses(std::vector<std::size_t> classes);
  const std::vector<std::size_t>& Classes() const { return classes_; }

  // A copy of the day's answer when it came in minute now_minute; nothing otherwise.
  std::optional<TicketAnswer> FreshAnswer(CivilDate date, std::int64_t now_minute) const;

  // The day the ticket list shows, marked among the cells.
  void SetShown(std::optional<CivilDate> date) { shown_ = date; }
  std::optional<CivilDate> Shown() const { return shown_; }

 private:
  std::string from_;
  std::string to_;
  std::vector<DayCell> cells_;
  std::vector<std::size_t> classes_;
  std::optional<CivilDate> shown_;
};

}  // namespace morvane
