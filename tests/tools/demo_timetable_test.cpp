/*
 * Reads the demo railway's timetable pages back through the client's own parser and compares the
 * rows with the railway model. A page is built as UTF-8, turned into the client's working text,
 * parsed, and its cells turned back to UTF-8 for comparison. The first tests call the page builder
 * directly; the last one fetches the pages from a running DemoService and expects the same rows,
 * so the direct path serves as the reference for the HTTP one.
 */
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
#include "demo_service/railway_model.h"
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

// Gives nullopt when the parser does not accept the page and an empty list when the table has no
// rows. The tests for unknown trains rely on that difference.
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

// Minutes after midnight from "hh:mm": "08:05" gives 8 * 60 + 5 = 485. A wrong form is recorded
// but does not stop the call, so std::stoi may still throw on it.
int ClockMinutes(const std::string& clock) {
  EXPECT_TRUE(clock.size() == 5 && clock[2] == ':' && std::isdigit(static_cast<unsigned char>(clock[0])) &&
              std::isdigit(static_cast<unsigned char>(clock[4])))
      << clock;
  return std::stoi(clock.substr(0, 2)) * 60 + std::stoi(clock.substr(3, 2));
}

// "h:mm" since the departure from the origin.
int ElapsedMinutes(const std::string& text) {
  // The hours may have any number of digits and pass 24, as a running time can: "26:05" gives
  // 1565. The minutes must be exactly two characters, hence colon + 3.
  const std::size_t colon = text.find(':');
  EXPECT_TRUE(colon != std::string::npos && colon > 0 && colon + 3 == text.size()) << text;
  return std::stoi(text.substr(0, colon)) * 60 + std::stoi(text.substr(colon + 1));
}

// Digits only, with no sign or blank, so that std::stoi reads the whole cell and not just a
// leading part.
bool IsNumber(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// Every train's page: its stops in order, the clock and the running time agreeing, the origin
// first and the terminus last.
TEST(TimetablePage, EveryTrainListsItsRoute) {
  const std::set<std::string> stations(StationNames().begin(), StationNames().end());
  for (const Train& train : DemoRailway().Trains()) {
    const std::string& code = train.code;
    SCOPED_TRACE(code);
    const std::optional<Stops> stops = TimetableOf(code);
    ASSERT_TRUE(stops.has_value());
    ASSERT_EQ(stops->size(), train.stops.size());
    const std::size_t last = stops->size() - 1;
    std::set<std::string> seen;
    // As the checks below show, cell 3 is the arrival, 4 the departure, 5 the dwell and 6 the
    // running time. The origin has only a departure, so the clock starts from cell 4.
    const int start = ClockMinutes(stops->front()[4]);
    EXPECT_EQ(start, train.start);
    for (std::size_t i = 0; i < stops->size(); ++i) {
      const std::vector<std::string>& stop = (*stops)[i];
      SCOPED_TRACE("stop " + std::to_string(i + 1));
      ASSERT_EQ(stop.size(), kTimetableColumnCount);
      EXPECT_EQ(stop[0], code);
      EXPECT_EQ(stop[1], std::to_string(i + 1));
      EXPECT_EQ(stop[2], StationNames()[train.stops[i].station]);
      EXPECT_EQ(stations.count(stop[2]), 1u) << stop[2];
      // insert reports false when the name is already there, which catches a route that calls at a
      // station twice.
      EXPECT_TRUE(seen.insert(stop[2]).second) << stop[2] << " twice";
      // This must stop the test, not merely record a failure, because the cell goes to std::stoi
      // below and serves as the previous row on the next turn.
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
        // Adding a day before the remainder keeps a stop across midnight positive: arrival 23:58
        // and departure 00:03 give 3 - 1438 + 1440 = 5.
        const int dwell = (ClockMinutes(stop[4]) - ClockMinutes(stop[3]) + 24 * 60) % (24 * 60);
        EXPECT_EQ(stop[5], std::to_string(dwell) + "分");
        EXPECT_GT(dwell, 0);
      }
    }
  }
}

struct UnknownCase {
  const char* name;
  const char* code;
};

class UnknownTrainTest : public ::testing::TestWithParam<UnknownCase> {};

TEST_P(UnknownTrainTest, GivesTheTableWithoutRows) {
  const std::string code = GetParam().code;
  EXPECT_EQ(DemoRailway().FindTrain(code), nullptr);
  const std::string page = BuildTimetablePage(code);
  // The expected value is a parsed table with no rows; a page the parser turns down would be
  // nullopt and fail here.
  EXPECT_EQ(ParseWorking(Working(page)), Stops{});
  // Comparing with one fixed page shows that the code asked for is not echoed, so markup in a code
  // does not get into the answer.
  EXPECT_EQ(page, BuildTimetablePage(""));
}

// Codes match exactly: "g1" and "G1 " are unknown although G1 runs, and "1000" is unknown although
// 1001 runs.
INSTANTIATE_TEST_SUITE_P(Codes, UnknownTrainTest,
                         ::testing::Values(UnknownCase{"Empty", ""}, UnknownCase{"NumberZero", "K0"},
                                           UnknownCase{"PastTheLastNumber", "G99999"},
                                           UnknownCase{"BeforeTheFirstPlain", "1000"},
                                           UnknownCase{"UnknownLetter", "X1"},
                                           UnknownCase{"LowerCase", "g1"}, UnknownCase{"Blank", "G1 "},
                                           UnknownCase{"Markup", "K1</thead><tr><td>x</TABLE>"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TimetableForm, AnswersTheCodeOfTheQueryField) {
  const std::string code = DemoRailway().Trains().front().code;
  EXPECT_EQ(AnswerTimetableForm({{"checi", code}}), BuildTimetablePage(code));
  EXPECT_EQ(AnswerTimetableForm({}), BuildTimetablePage(""));
  // A known code under another field name counts as no code at all.
  EXPECT_EQ(AnswerTimetableForm({{"trainCode", code}}), BuildTimetablePage(""));
}

TEST(DemoServiceHttp, AnswersTimetablesOverHttp) {
  DemoService service;
  // Port 0 takes whichever port is free, so BaseUrl is asked only after Start.
  service.Start("127.0.0.1", 0);
  FormPostClient client;
  for (const char* code : {"G1", "G2", "K1", "Z1", "C2001", "1001"}) {
    const std::string url = service.BaseUrl() + TimetablePathFor(code);
    // Unlike Working, this only trims: the client already returns working text, and converting it
    // again would garble the station names.
    const std::optional<Stops> stops = ParseWorking(TrimBlanks(client.PostForm("", url)));
    ASSERT_TRUE(stops.has_value()) << code;
    // Without this, two empty tables would compare equal below and the test would pass having
    // shown nothing.
    EXPECT_GE(stops->size(), 2u) << code;
    EXPECT_EQ(stops, TimetableOf(code));
  }
  // These codes hold characters with a meaning in URLs and must arrive as part of the value. Were
  // the second one cut at its blank, the service would be asked for K1, which has rows.
  for (const char* code : {"K0", "K1 2#x&y?z", "%", ""}) {
    EXPECT_EQ(ParseWorking(TrimBlanks(client.PostForm("", service.BaseUrl() + TimetablePathFor(code)))),
              Stops{})
        << code;
  }
}

}  // namespace
}  // namespace morvane::demo
