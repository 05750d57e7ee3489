/*
 * Turns a remaining-ticket form into an HTML page whose inline script fills a grid in the parent
 * window. The form answer checks the fields, the stations and the sale period first, and only then
 * has the page built: head, caption with grid reset, one script call per passage, tail. Trains
 * come from the shared railway, and seat counts from the shared seat sales at the minute passed
 * in. The page builder does not check the sale period itself, so a direct caller gets a page for
 * other days too.
 */
#include "demo_service/remaining_ticket_data.h"

#include <charconv>
#include <cstdlib>

#include "demo_service/seat_sales.h"
#include "queries/query_dates.h"
#include "queries/station_list.h"

namespace morvane::demo {

namespace {

// Hours are not wrapped at 24, because travel times pass through here as well: 1510 minutes gives
// 25 hours and 10 minutes.
std::string Clock(int minutes) { return TwoDigits(minutes / 60) + ":" + TwoDigits(minutes % 60); }

constexpr std::string_view kGridStyle =
    "<style type=\"text/css\">\n"
    "body { margin: 0; padding: 0; font-family: SimSun, sans-serif; font-size: 12px; color: #000000; }\n"
    "table.grid { width: 100%; border-collapse: collapse; background-color: #ffffff; }\n"
    "table.grid th { height: 22px; padding: 0 4px; font-weight: normal; background-color: #e4ecf7; }\n"
    "table.grid td { height: 20px; padding: 0 4px; text-align: center; border-bottom: 1px solid #d0d7e5; }\n"
    "table.grid tr.gridhover td { background-color: #fff7d7; }\n"
    "table.grid td.train { text-align: left; white-space: nowrap; }\n"
    "table.grid td.none { color: #999999; }\n"
    "table.grid td.some { color: #008800; font-weight: bold; }\n"
    "</style>\n";

// One grid call with a single quoted comma text: the row id, then the visible cells. Quotes
// only at both ends, so that the reader's quote-to-comma rule adds no empty cell.
std::string RowCall(const Passage& passage, int id, ClockMinute day_start, ClockMinute now) {
  const Train& train = *passage.train;
  const Stop& from = train.stops[passage.from];
  const Stop& to = train.stops[passage.to];
  const auto& names = StationNames();
  const int departure = DepartureClock(train, from);
  std::string call = "parent.mygrid.addRow(\"" + std::to_string(id) + ",";
  call += train.Caption();
  // No comma before the "^", so caption and link stay in one cell.
  call += "^/lieche/checi.php?checi=" + train.code;
  // The travel time is taken from minutes since the origin, not from the two clocks, so it stays
  // right across midnight.
  for (const std::string& cell : {names[from.station], names[to.station], Clock(departure),
                                  Clock(ArrivalClock(train, to)), Clock(to.arrival - from.departure)}) {
    call.append(",").append(cell);
  }
  for (std::size_t seat = 0; seat < kSeatColumnCount; ++seat) {
    call.append(",");
    // "--" marks a class the train does not carry, as opposed to the sold-out text of SeatCell.
    if (!train.seats[seat]) {
      call.append("--");
      continue;
    }
    // The queried day is the day of boarding, not the day the train left its origin. With an
    // origin start of 1380 and a stop departure of 120, the clock is 1500 % 1440 = 60, and the
    // seat sales count back 120 minutes to a run that left at 23:00 the evening before. A
    // departure not later than now yields 0, so the train keeps its row.
    const int left = DemoSeatSales().SeatsLeft(train, static_cast<SeatColumn>(seat), passage.from, passage.to, day_start + departure, now);
    call.append(SeatCell(left));
  }
  call += "\")";
  return call;
}

// Pages with trains carry the grid's style sheet: the reader takes a page shorter than its
// threshold for one without trains, and a page of one train would otherwise be that short.
std::string PageHead(bool with_trains) {
  std::string head = "<html>\n<head>\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\n"
                     "<title>余票查询</title>\n";
  if (with_trains) head += kGridStyle;
  // The script element stays open for the caption and row statements; kPageTail closes it.
  head += "</head>\n<body>\n<script type=\"text/javascript\">\n";
  return head;
}

// The caption stands between the quote behind "innerHTML=" and the nine bytes "';\n" and six
// blanks in front of the grid reset.
std::string CaptionAndReset(std::string_view caption) {
  return "parent.document.getElementById(\"gridbox_caption\").innerHTML='" + std::string(caption) +
         "';\n      parent.mygrid.clearAll();\n";
}

constexpr std::string_view kPageTail = "</script>\n</body>\n</html>\n";

}  // namespace

std::optional<int> SmallNumber(std::string_view text, int low, int high) {
  if (text.empty() || text.size() > 2) return std::nullopt;
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be consumed: "07" gives 7, while "7a" stops early and is refused.
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  if (value < low || value > high) return std::nullopt;
  return value;
}

bool IsKnownStation(std::string_view name_utf8) { return DemoRailway().StationIndex(name_utf8).has_value(); }

std::optional<CivilDate> QueryDate(int month, int day, ClockMinute now) {
  const CivilDate today = DateOf(now);
  std::optional<CivilDate> nearest;
  ClockMinute best = 0;
  // 29 February may lie up to four years away.
  for (int year = today.Year - 4; year <= today.Year + 4; ++year) {
    const CivilDate date{year, month, day};
    // A date that does not come back unchanged from the conversion to minutes, such as 30
    // February, is no candidate.
    if (DateOf(MinuteOf(date)) != date) continue;
    const ClockMinute distance = std::llabs(MinuteOf(date) - MinuteOf(today));
    // Asked on 30 December for 2 January, next year's date wins at 3 days' distance. On a tie the
    // earlier year stays.
    if (!nearest || distance < best) {
      nearest = date;
      best = distance;
    }
  }
  return nearest;
}

std::string BuildRemainingTicketPage(std::string_view from_utf8, std::string_view to_utf8, int month, int day,
                                     ClockMinute now) {
  const Railway& railway = DemoRailway();
  const std::string when = TwoDigits(month) + "月" + TwoDigits(day) + "日";
  const auto from = railway.StationIndex(from_utf8);
  const auto to = railway.StationIndex(to_utf8);
  const auto date = QueryDate(month, day, now);
  std::vector<Passage> passages;
  if (from && to && date) passages = railway.TrainsBetween(*from, *to);

  std::string page = PageHead(!passages.empty());
  std::string caption = std::string(from_utf8) + "至" + std::string(to_utf8) + " " + when;
  if (passages.empty()) {
    page += CaptionAndReset(caption);
    page += kPageTail;
    return page;
  }
  page += CaptionAndReset(caption + " 余票信息（共" + std::to_string(passages.size()) + "趟列车）");
  // The date is set here, since passages are only looked up when it is.
  const ClockMinute day_start = MinuteOf(*date);
  int id = 0;
  for (const Passage& passage : passages) page += RowCall(passage, ++id, day_start, now) + ";\n";
  page += kPageTail;
  return page;
}

std::string AnswerRemainingTicketForm(const FormFields& fields, ServiceTime time) {
  const auto field = [&fields](std::string_view name) { return FieldValue(fields, name); };
  const auto month_text = field("nmonth3");
  const auto day_text = field("nday3");
  const auto from = field("startStation_ticketLeft");
  const auto to = field("arriveStation_ticketLeft");
  if (!month_text || !day_text || !from || !to) return "no";
  const auto month = SmallNumber(*month_text, 1, 12);
  const auto day = SmallNumber(*day_text, 1, 31);
  if (!month || !day || !IsKnownStation(*from) || !IsKnownStation(*to)) return "no";
  const auto date = QueryDate(*month, *day, time.now);
  if (!date || !OnSale(*date, time.now, time.sale_opens)) return "no";
  // The page works out the date again from the same now, so it shows the day just checked.
  return BuildRemainingTicketPage(*from, *to, *month, *day, time.now);
}

}  // namespace morvane::demo
