/*
 * Keeps one route's strip of days and turns each day's query result into the counts, colours and
 * texts of its cell. RouteDayCells::Begin lays out unasked cells, Take files a result under its
 * date and has CountTrainsWithSeats count it for the chosen classes, and CountClasses recounts the
 * kept answers without another query. The free functions read a cell and leave it unchanged. Begin
 * has to come before Take, because a result whose date has no cell is dropped.
 */
#include "lists/day_cells.h"

#include <algorithm>
#include <chrono>

#include "queries/ticket_facts.h"

namespace morvane {

namespace {

std::chrono::sys_days DaysOf(CivilDate date) {
  return std::chrono::sys_days{std::chrono::year{date.Year} / std::chrono::month{static_cast<unsigned>(date.Month)} /
                               std::chrono::day{static_cast<unsigned>(date.Day)}};
}

// "12:03": the minute in China.
std::string ChinaClockOf(std::int64_t minute) {
  // The minute is shifted by China's offset at that instant, then reduced to a minute of the day.
  // With an offset of 480, minute 243 becomes 723, which is 12:03. The second modulo brings a
  // negative remainder, from a time before 1970, back into 0 to 1439.
  const std::chrono::sys_time<std::chrono::minutes> at{std::chrono::minutes{minute}};
  const std::int64_t local = minute + ChinaUtcOffset(at).count();
  const std::int64_t of_day = ((local % 1440) + 1440) % 1440;
  return HoursAndMinutes(static_cast<int>(of_day));
}

std::string ClassesText(const std::vector<std::size_t>& classes) {
  std::string text;
  for (const std::size_t place : classes) {
    if (!text.empty()) text += "、";
    text += kSeatClasses[place].Caption;
  }
  return text;
}

std::string LegendLine(DaySeatLevel level) {
  switch (level) {
    case DaySeatLevel::kMany:
      return "蓝：半数及以上车次有票";
    case DaySeatLevel::kFew:
      return "黄：不到半数车次有票";
    case DaySeatLevel::kNone:
      return "红：没有车次有票";
    case DaySeatLevel::kUnknown:
      break;
  }
  return "灰：未查询或查询失败";
}

// A cell without an answer has a zero count, which SeatLevelOf would call kNone, so the state is
// checked first and the cell stays grey instead of red.
DaySeatLevel LevelOfCell(const DayCell& cell) {
  return cell.State == DayCellState::kAnswered ? SeatLevelOf(cell.Count) : DaySeatLevel::kUnknown;
}

}  // namespace

std::vector<CivilDate> DaysOnSale(CivilDate today) {
  std::vector<CivilDate> days;
  for (int i = 0; i < kQueryDayCount; ++i) days.push_back(AddDays(today, i));
  return days;
}

std::string WeekdayName(CivilDate date) {
  static constexpr const char* kNames[] = {"周日", "周一", "周二", "周三", "周四", "周五", "周六"};
  // c_encoding numbers Sunday 0 to Saturday 6, so kNames has to start with Sunday.
  return kNames[std::chrono::weekday{DaysOf(date)}.c_encoding()];
}

std::string DayCellCaption(CivilDate date) { return DayCellCaption(date, DayCaptionForm::kFull, true); }

std::string DayCellCaption(CivilDate date, DayCaptionForm form, bool first_in_row) {
  const std::string weekday = WeekdayName(date);
  // "周" and one character: the short form keeps the character.
  const std::string weekday_shown = form == DayCaptionForm::kFull ? weekday : weekday.substr(std::string("周").size());
  const bool month_shown = form != DayCaptionForm::kSmallDayOnly || first_in_row || date.Day == 1;
  const std::string day = month_shown ? std::to_string(date.Month) + "/" + std::to_string(date.Day) : std::to_string(date.Day);
  return day + " " + weekday_shown;
}

std::string DayCellLongDate(CivilDate date) {
  return std::to_string(date.Month) + "月" + std::to_string(date.Day) + "日 " + WeekdayName(date);
}

DaySeatLevel SeatLevelOf(const DaySeatCount& count) {
  // Zero is tested first, since with nothing selling 0 < 0 is false and would give kMany. Doubling
  // avoids rounding Selling / 2: 3 of 7 gives 6 < 7, kFew, while 3 of 6 gives 6 < 6, false, so
  // kMany.
  if (count.WithSeats == 0) return DaySeatLevel::kNone;
  return 2 * count.WithSeats < count.Selling ? DaySeatLevel::kFew : DaySeatLevel::kMany;
}

const std::vector<DayCellClassChoice>& DayCellClassChoices() {
  static const std::vector<DayCellClassChoice> choices = [] {
    std::vector<DayCellClassChoice> made{{"任一席别", {}}};
    for (std::size_t place = 0; place < kSeatClasses.size(); ++place) {
      made.push_back({std::string(kSeatClasses[place].Caption), {place}});
    }
    // These are positions in kSeatClasses, so a change in that table's order has to be followed
    // here.
    made.push_back({"卧铺", {2, 3, 7}});
    return made;
  }();
  return choices;
}

std::string DayCellsLegend() {
  std::string legend;
  for (const DaySeatLevel level : {DaySeatLevel::kMany, DaySeatLevel::kFew, DaySeatLevel::kNone, DaySeatLevel::kUnknown}) {
    legend.append(legend.empty() ? "" : "\n").append(LegendLine(level));
  }
  return legend;
}

DaySeatCount CountTrainsWithSeats(const TicketAnswer& answer, std::span<const std::size_t> classes) {
  TicketAnswer scanned = answer;
  DaySeatCount count;
  ScanTickets(scanned, [](std::string_view) {}, [&](const TicketRow& row) {
    ++count.Trains;
    // The flags are kept per train, so one with seats in two chosen classes still counts once.
    bool selling = false;
    bool seats = false;
    const auto look_at = [&](std::size_t place) {
      const SeatCell cell = row.Seat(place).Read;
      // An empty Sold differs from false and counts as selling, while an empty Available counts as
      // no seats, so an unreadable cell can lower the day's level but not raise it.
      selling = selling || cell.Sold != false;
      seats = seats || cell.Available.value_or(false);
    };
    if (classes.empty()) {
      for (std::size_t place = 0; place < kSeatClasses.size(); ++place) look_at(place);
    } else {
      std::for_each(classes.begin(), classes.end(), look_at);
    }
    if (selling) ++count.Selling;
    if (seats) ++count.WithSeats;
  });
  return count;
}

std::string DayCellNumber(const DayCell& cell) {
  switch (cell.State) {
    case DayCellState::kAnswered:
      return std::to_string(cell.Count.WithSeats);
    case DayCellState::kFailed:
      return "×";
    case DayCellState::kNotAsked:
      break;
  }
  return "—";
}

std::string DayCellName(const DayCell& cell) {
  const std::string day = DayCellLongDate(cell.Date);
  switch (cell.State) {
    case DayCellState::kAnswered:
      return day + "，" + std::to_string(cell.Count.WithSeats) + " 趟有票";
    case DayCellState::kFailed:
      return day + "，查询失败";
    case DayCellState::kNotAsked:
      break;
  }
  return day + "，未查询";
}

// The classes have to be those the count was made with, since the cell keeps the numbers but not
// the choice behind them.
std::string DayCellTooltip(const DayCell& cell, const std::vector<std::size_t>& classes) {
  const std::string day = DayCellLongDate(cell.Date);
  switch (cell.State) {
    case DayCellState::kAnswered: {
      const std::string trains = std::to_string(cell.Count.Trains) + " 趟列车";
      const std::string seats = std::to_string(cell.Count.WithSeats) + " 趟有票";
      const std::string counted = classes.empty() ? trains + "中 " + seats
                                                  : trains + "，" + std::to_string(cell.Count.Selling) + " 趟售" +
                                                        ClassesText(classes) + "，其中 " + seats;
      return day + "：" + counted + "\n" + LegendLine(LevelOfCell(cell)) + "\n" + ChinaClockOf(cell.AskedMinute) +
             " 查询；单击在余票列表中显示这一天";
    }
    case DayCellState::kFailed:
      return day + "：" + cell.Failure;
    case DayCellState::kNotAsked:
      break;
  }
  return day + "：未查询（“多日余票”查询所有日期）";
}

// The chosen classes are left alone and carry over to the next route, while the shown day is
// forgotten.
void RouteDayCells::Begin(const std::string& from, const std::string& to, CivilDate today) {
  from_ = from;
  to_ = to;
  cells_.clear();
  for (const CivilDate date : DaysOnSale(today)) {
    DayCell cell;
    cell.Date = date;
    cells_.push_back(std::move(cell));
  }
  shown_.reset();
}

void RouteDayCells::Clear() {
  from_.clear();
  to_.clear();
  cells_.clear();
  shown_.reset();
}

std::optional<std::size_t> RouteDayCells::IndexOf(CivilDate date) const {
  const auto found = std::find_if(cells_.begin(), cells_.end(), [date](const DayCell& cell) { return cell.Date == date; });
  if (found == cells_.end()) return std::nullopt;
  return static_cast<std::size_t>(found - cells_.begin());
}

void RouteDayCells::Take(const TicketDay& day, std::int64_t minute) {
  const auto index = IndexOf(day.Date);
  if (!index) return;
  DayCell& cell = cells_[*index];
  if (const auto* failure = std::get_if<QueryFailure>(&day.Result)) {
    // Leaving before AskedMinute is set keeps an earlier answer together with its own minute, so
    // FreshAnswer still judges it by when it came.
    if (failure->Kind == QueryFailureKind::kCancelled) return;
    cell.State = DayCellState::kFailed;
    cell.Failure = QueryFailureMessage("获取数据失败！", *failure);
    // With the answer gone, CountClasses passes over the cell and FreshAnswer returns nothing for
    // it, so no older result stands behind a failure.
    cell.Answer.reset();
    cell.Count = {};
  } else {
    cell.State = DayCellState::kAnswered;
    cell.Failure.clear();
    cell.Answer = std::get<TicketAnswer>(day.Result);
    cell.Count = CountTrainsWithSeats(*cell.Answer, classes_);
  }
  cell.AskedMinute = minute;
}

void RouteDayCells::CountClasses(std::vector<std::size_t> classes) {
  classes_ = std::move(classes);
  for (DayCell& cell : cells_) {
    if (cell.Answer) cell.Count = CountTrainsWithSeats(*cell.Answer, classes_);
  }
}

std::optional<TicketAnswer> RouteDayCells::FreshAnswer(CivilDate date, std::int64_t now_minute) const {
  const auto index = IndexOf(date);
  if (!index) return std::nullopt;
  const DayCell& cell = cells_[*index];
  // The test is for the same clock minute, not an age: an answer from minute 100 is given out
  // during 100 but not in 101, even if only seconds have passed.
  if (!cell.Answer || cell.AskedMinute != now_minute) return std::nullopt;
  return cell.Answer;
}

}  // namespace morvane
