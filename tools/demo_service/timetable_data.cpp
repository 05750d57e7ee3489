/*
 * Builds the HTML timetable of one train, looked up by its code in the demo railway. The page is a
 * head that opens the table, a row per stop in route order, and a tail that closes it; an unknown
 * code gets head and tail alone. Stops hold minutes since the origin's departure, so rows add the
 * train's start for clock times but use the bare offsets for the running time.
 */
#include "demo_service/timetable_data.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "demo_service/fare_data.h"
#include "demo_service/railway_model.h"
#include "queries/query_dates.h"
#include "queries/station_list.h"
#include "web/text_primitives.h"

namespace morvane::demo {

namespace {

constexpr int kMinutesPerDay = 24 * 60;

// Wraps at midnight, as a stop may fall on a later day: start 1380 plus arrival 130 is 1510, shown
// as "01:10".
std::string Clock(int minutes) {
  const int time = minutes % kMinutesPerDay;
  std::string text = TwoDigits(time / 60);
  text += ":";
  text += TwoDigits(time % 60);
  return text;
}

// Hours are neither wrapped nor padded, so 1510 minutes give "25:10" and 65 give "1:05".
std::string Elapsed(int minutes) {
  std::string text = std::to_string(minutes / 60);
  text += ":";
  text += TwoDigits(minutes % 60);
  return text;
}

void AppendCell(std::string& page, std::string_view content) {
  page.append("<td>").append(content).append("</td>\n");
}

// The number counts from 1, and 1 marks the origin. Cells must be appended in the order of the
// captions in PageHead, since nothing else ties a value to its column.
void AppendRow(std::string& page, const Train& train, std::size_t number, const Stop& stop, bool last) {
  const std::string_view code = train.code;
  const int start_clock = train.start;
  const std::string& station = StationNames()[stop.station];
  page +=
      "<tr class=\"gridout\" onmouseout=\"this.className='gridout'\" "
      "onmouseover=\"this.className='gridhover'\">\n";
  AppendCell(page, code);
  AppendCell(page, std::to_string(number));
  std::string link = "<a href=\"/lieche/zhan.php?zhan=";
  // The name is encoded for the URL but stays plain UTF-8 as the visible text.
  link.append(PercentEncodeExceptUnreserved(station)).append("\">").append(station).append("</a>");
  AppendCell(page, link);
  const bool first = number == 1;
  // The origin has no arrival and the terminus no departure; the model stores equal times there,
  // which would otherwise show as real ones.
  AppendCell(page, first ? std::string("--") : Clock(start_clock + stop.arrival));
  AppendCell(page, last ? std::string("--") : Clock(start_clock + stop.departure));
  std::string dwell = "--";
  if (!first && !last) dwell = std::to_string(stop.departure - stop.arrival).append("分");
  AppendCell(page, dwell);
  AppendCell(page, Elapsed(first ? 0 : stop.arrival));
  AppendCell(page, std::to_string(stop.km));
  std::string price = "￥";
  // The fare comes in halves and is rounded up to a whole amount: 25 halves show as 13.
  price += std::to_string((CheapestFareHalves(train, stop.km) + 1) / 2);
  AppendCell(page, price);
  page += "</tr>\n";
}

std::string PageHead(std::string_view title) {
  std::string head =
      "<html>\n<head>\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\n";
  head.append("<title>").append(title).append("</title>\n</head>\n<body>\n");
  head +=
      "<table class=\"checi\" width=\"100%\" border=\"0\" cellspacing=\"1\" "
      "cellpadding=\"0\">\n<thead>\n<tr>";
  for (const char* caption :
       {"车次", "站次", "站名", "到达时间", "开车时间", "停留", "运行时间", "里程", "硬座/二等座"}) {
    head.append("<th>").append(caption).append("</th>");
  }
  head += "</tr>\n</thead>\n<tbody>\n";
  return head;
}

// Closes the tbody and table that PageHead leaves open, so the two must be changed together.
constexpr std::string_view kPageTail = "</tbody>\n</TABLE>\n</body>\n</html>\n";

}  // namespace

std::string BuildTimetablePage(std::string_view train_code) {
  const Train* train = DemoRailway().FindTrain(train_code);
  if (train == nullptr) {
    std::string page = PageHead("列车时刻表");
    page += kPageTail;
    return page;
  }
  std::string title(train->code);
  title += "次列车时刻表";
  std::string page = PageHead(title);
  for (std::size_t i = 0; i < train->stops.size(); ++i) {
    AppendRow(page, *train, i + 1, train->stops[i], i + 1 == train->stops.size());
  }
  page += kPageTail;
  return page;
}

std::string AnswerTimetableForm(const FormFields& fields) {
  const auto code = fields.find("checi");
  // A missing field becomes an empty code and takes the same lookup as any other. The view points
  // into fields, which outlives the call.
  return BuildTimetablePage(code == fields.end() ? std::string_view() : std::string_view(code->second));
}

}  // namespace morvane::demo
