#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "demo_service/demo_service.h"
#include "demo_service/form_fields.h"
#include "demo_service/remaining_ticket_data.h"
#include "demo_service/timetable_data.h"
#include "queries/remaining_ticket_query.h"
#include "queries/station_list.h"
#include "timetable/timetable_parser.h"
#include "web/form_post_client.h"
#include "web/text_primitives.h"

namespace morvane::demo {
namespace {

// What the client parses: the answer as working text, trimmed.
std::string Working(const std::string& page_utf8) { return TrimBlanks(AnsiFromUtf8(page_utf8)); }

using Stops = std::vector<std::vector<std::string>>;  // UTF-8 cells of the parsed rows

std::optional<Stops> ParseWorking(const std::string& working) {
  const auto rows = ParseTimetableAnswer(working);
  if (!rows) return std::nullopt;
  Stops stops;
  for (const TimetableRow& row : *rows) {
    auto& cells = stops.emplace_back();
    for (const std::string& cell : row) cells.push_back(Utf8FromAnsi(cell));
  }
  return stops;
}

std::optional<Stops> TimetableOf(const std::string& code) {
  return ParseWorking(Working(BuildTimetablePage(code)));
}

// A train as its remaining-ticket row shows it.
struct ListedRow {
  std::string origin;  // both empty when the caption shows no route
  std::string terminus;
  std::string departure;
  std::string arrival;
};

std::map<std::string, ListedRow> RowsOfRemainingPage(const std::string& from, const std::string& to) {
  std::map<std::string, ListedRow> listed;
  const RemainingTicketAnswer answer =
      ParseRemainingTicketAnswer(Working(BuildRemainingTicketPage(from, to, 5, 5)));
  for (const RemainingTicketRow& row : answer.Rows) {
    const std::string caption = Utf8FromAnsi(row[kFirstShownCell]);
    const std::size_t open = caption.find('(');
    ListedRow& train = listed[caption.substr(0, open)];
    if (open != std::string::npos) {
      const std::size_t dash = caption.find('-', open);
      train.origin = caption.substr(open + 1, dash - open - 1);
      train.terminus = caption.substr(dash + 1, caption.size() - dash - 2);
    }
    train.departure = row[5];
    train.arrival = row[6];
  }
  return listed;
}

int ClockMinutes(const std::string& clock) {
  EXPECT_TRUE(clock.size() == 5 && clock[2] == ':' && std::isdigit(static_cast<unsigned char>(clock[0])) &&
              std::isdigit(static_cast<unsigned char>(clock[4])))
      << clock;
  return std::stoi(clock.substr(0, 2)) * 60 + std::stoi(clock.substr(3, 2));
}

// "h:mm" since the departure from the origin.
int ElapsedMinutes(const std::string& text) {
  const std::size_t colon = text.find(':');
  EXPECT_TRUE(colon != std::string::npos && colon > 0 && colon + 3 == text.size()) << text;
  return std::stoi(text.substr(0, colon)) * 60 + std::stoi(text.substr(colon + 1));
}

bool IsNumber(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

struct PageCase {
  const char* name;
  const char* from;
  const char* to;
  bool timetables_follow_this_page;  // the first pair in station-list order: every train is its own
};

class TimetableOfListedTrainTest : public ::testing::TestWithParam<PageCase> {};

TEST_P(TimetableOfListedTrainTest, RunsOverTheRouteAndTimesOfItsPage) {
  const PageCase& c = GetParam();
  const std::map<std::string, ListedRow> listed = RowsOfRemainingPage(c.from, c.to);
  ASSERT_GE(listed.size(), 12u);
  std::set<std::string> stations(StationNames().begin(), StationNames().end());

  for (const auto& [code, shown] : listed) {
    SCOPED_TRACE(code);
    const std::optional<StationPair> pair = TimetableQueryPair(code);
    ASSERT_TRUE(pair.has_value());
    if (c.timetables_follow_this_page) {
      EXPECT_EQ(pair->from, c.from);
      EXPECT_EQ(pair->to, c.to);
    }
    const std::map<std::string, ListedRow> source = RowsOfRemainingPage(pair->from, pair->to);
    ASSERT_EQ(source.count(code), 1u) << pair->from << " " << pair->to;
    const ListedRow& row = source.at(code);

    const std::optional<Stops> stops = TimetableOf(code);
    ASSERT_TRUE(stops.has_value());
    ASSERT_GE(stops->size(), 2u);
    const std::size_t last = stops->size() - 1;
    std::set<std::string> seen;
    const int start = ClockMinutes(stops->front()[4]);
    for (std::size_t i = 0; i < stops->size(); ++i) {
      const std::vector<std::string>& stop = (*stops)[i];
      SCOPED_TRACE("stop " + std::to_string(i + 1));
      ASSERT_EQ(stop.size(), kTimetableColumnCount);
      EXPECT_EQ(stop[0], code);
      EXPECT_EQ(stop[1], std::to_string(i + 1));
      EXPECT_EQ(stations.count(stop[2]), 1u) << stop[2];
      EXPECT_TRUE(seen.insert(stop[2]).second) << stop[2] << " twice";
      ASSERT_TRUE(IsNumber(stop[7])) << stop[7];
      const int elapsed = ElapsedMinutes(stop[6]);
      if (i == 0) {
        EXPECT_EQ(stop[3], "--");
        EXPECT_EQ(stop[5], "--");
        EXPECT_EQ(stop[6], "0:00");
        EXPECT_EQ(stop[7], "0");
        continue;
      }
      const std::vector<std::string>& before = (*stops)[i - 1];
      EXPECT_GT(std::stoi(stop[7]), std::stoi(before[7]));
      EXPECT_GT(elapsed, i == 1 ? 0 : ElapsedMinutes(before[6]));
      // The running time and the clock agree, across midnight too.
      EXPECT_EQ((start + elapsed) % (24 * 60), ClockMinutes(stop[3]));
      if (i == last) {
        EXPECT_EQ(stop[4], "--");
        EXPECT_EQ(stop[5], "--");
      } else {
        const int dwell = (ClockMinutes(stop[4]) - ClockMinutes(stop[3]) + 24 * 60) % (24 * 60);
        EXPECT_EQ(stop[5], std::to_string(dwell) + "分");
        EXPECT_GT(dwell, 0);
      }
    }

    // From the origin to the terminus of the caption, through the page's stations at its times.
    if (!row.origin.empty()) {
      EXPECT_EQ(stops->front()[2], row.origin);
      EXPECT_EQ((*stops)[last][2], row.terminus);
    }
    const auto at = [&stops](const std::string& station) {
      return std::find_if(stops->begin(), stops->end(),
                          [&station](const std::vector<std::string>& stop) { return stop[2] == station; });
    };
    const auto from_stop = at(pair->from);
    const auto to_stop = at(pair->to);
    ASSERT_NE(from_stop, stops->end());
    ASSERT_NE(to_stop, stops->end());
    EXPECT_LT(from_stop, to_stop);
    EXPECT_EQ(AnsiFromUtf8((*from_stop)[4]), row.departure);
    EXPECT_EQ(AnsiFromUtf8((*to_stop)[3]), row.arrival);
    EXPECT_EQ(std::stoi((*to_stop)[7]) - std::stoi((*from_stop)[7]), RouteDistanceKm(pair->from, pair->to));
  }
}

INSTANTIATE_TEST_SUITE_P(StationPairs, TimetableOfListedTrainTest,
                         ::testing::Values(PageCase{"FirstPair", "阿克苏", "安达", true},
                                           PageCase{"AksuZunhua", "阿克苏", "遵化", false},
                                           PageCase{"BeijingShanghai", "北京", "上海", false},
                                           PageCase{"ShanghaiBeijing", "上海", "北京", false},
                                           PageCase{"UrumqiSanya", "乌鲁木齐", "三亚", false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct UnknownCase {
  const char* name;
  const char* code;
};

class UnknownTrainTest : public ::testing::TestWithParam<UnknownCase> {};

TEST_P(UnknownTrainTest, GivesTheTableWithoutRows) {
  const std::string code = GetParam().code;
  EXPECT_FALSE(TimetableQueryPair(code).has_value());
  const std::string page = BuildTimetablePage(code);
  EXPECT_EQ(ParseWorking(Working(page)), Stops{});
  EXPECT_EQ(page, BuildTimetablePage(""));
}

INSTANTIATE_TEST_SUITE_P(Codes, UnknownTrainTest,
                         ::testing::Values(UnknownCase{"Empty", ""}, UnknownCase{"NumberZero", "K0"},
                                           UnknownCase{"PastTheLastNumber", "G700"},
                                           UnknownCase{"PastTheLastK", "K1999"},
                                           UnknownCase{"BeforeTheFirstPlain", "1000"},
                                           UnknownCase{"PastTheLastPlain", "7599"},
                                           UnknownCase{"LowerCase", "k1"}, UnknownCase{"Blank", "G1 "},
                                           UnknownCase{"Markup", "K1</thead><tr><td>x</TABLE>"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The first and last numbers of each class: the pages list them too, so they have stops.
class EdgeNumberTest : public ::testing::TestWithParam<const char*> {};

TEST_P(EdgeNumberTest, HasItsStops) {
  const std::optional<Stops> stops = TimetableOf(GetParam());
  ASSERT_TRUE(stops.has_value());
  ASSERT_GE(stops->size(), 2u);
  EXPECT_EQ(stops->front()[0], GetParam());
}

INSTANTIATE_TEST_SUITE_P(Codes, EdgeNumberTest,
                         ::testing::Values("G1", "G699", "D1", "D399", "Z1", "Z298", "T1", "T398", "K1",
                                           "K1998", "1001", "7598"));

TEST(TimetableForm, AnswersTheCodeOfTheQueryField) {
  const std::string code = RowsOfRemainingPage("北京", "上海").begin()->first;
  EXPECT_EQ(AnswerTimetableForm({{"checi", code}}), BuildTimetablePage(code));
  EXPECT_EQ(AnswerTimetableForm({}), BuildTimetablePage(""));
  EXPECT_EQ(AnswerTimetableForm({{"trainCode", code}}), BuildTimetablePage(""));
}

TEST(TimetablePage, IsDeterministicPerCode) {
  const std::map<std::string, ListedRow> listed = RowsOfRemainingPage("北京", "上海");
  std::set<std::string> pages;
  for (const auto& [code, row] : listed) {
    const std::string page = BuildTimetablePage(code);
    EXPECT_EQ(page, BuildTimetablePage(code)) << code;
    pages.insert(page);
  }
  EXPECT_EQ(pages.size(), listed.size());
}

TEST(DemoServiceHttp, AnswersTimetablesOverHttp) {
  DemoService service;
  service.Start("127.0.0.1", 0);
  FormPostClient client;
  for (const auto& [code, row] : RowsOfRemainingPage("北京", "上海")) {
    const std::string url = service.BaseUrl() + TimetablePathFor(code);
    const std::optional<Stops> stops = ParseWorking(TrimBlanks(client.PostForm("", url)));
    ASSERT_TRUE(stops.has_value()) << code;
    EXPECT_GE(stops->size(), 2u) << code;
    EXPECT_EQ(stops, TimetableOf(code));
  }
  for (const char* code : {"K0", "K1 2#x&y?z", "%", ""}) {
    EXPECT_EQ(ParseWorking(TrimBlanks(client.PostForm("", service.BaseUrl() + TimetablePathFor(code)))),
              Stops{})
        << code;
  }
}

}  // namespace
}  // namespace morvane::demo
