/*
 * Checks the client's ticket filters, station search, and typed JSON for agencies, timetables and
 * fares by running the command line in-process and reading its exit status, stdout and stderr.
 * Ticket and fare tests feed it pages from a scripted server, so the expected trains can be worked
 * out by hand from the rows below; the agency and timetable test talks to the fixture's demo
 * service. Filter cases are tables: each entry adds options to one common tickets command. JSON
 * goes through the schema check before single values are compared.
 */
#include "tools/query_cli_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scripted_server.h"

namespace morvane::cli {
namespace {

// Trains of every type, with next-day arrivals, every seat form and one row whose times do not
// read as times. Seats: 硬座 软座 硬卧 软卧 特等座 一等座 二等座 高级软卧 无座.
const char* const kTrainRows[] = {
    "G1(北京-上海),北京,上海,08:00,12:30,4:30,--,--,--,--,--,--,有,--,--",
    "D5(北京-上海),北京,上海,06:10,09:00,2:50,--,--,--,--,--,3,无,--,--",
    "K9(北京-上海),北京,上海,22:00,06:00,8:00,无,--,5,无,--,--,--,--,无",
    "Z7(北京-上海),北京,上海,19:30,07:10,11:40,--,--,无,有,--,--,--,--,--",
    "T3(北京-上海),北京,上海,12:00,18:00,6:00,0,--,--,--,--,--,--,--,--",
    "3934(北京-上海),北京,上海,03:09,08:59,29:50,有,--,--,--,--,--,--,--,有",
    "C2(北京-上海),北京,上海,--,--,--,--,--,--,--,--,--,2,--,--",
};

// Wraps the seven rows in the script calls the client parses, numbering them from 1 in table
// order, which is also the order expected when no sort is asked for. The caption's count and the 7
// in the tests are written by hand, so a row added to the table means changing them too.
std::string FilterTicketPage() {
  std::string page = "<html>" + std::string(700, ' ') +
                     "<script>\nparent.document.getElementById(\"gridbox_caption\").innerHTML='北京至上海 05月05日 "
                     "余票信息（共7趟列车）';\n      parent.mygrid.clearAll();\n";
  int id = 1;
  for (const char* row : kTrainRows) {
    page += "parent.mygrid.addRow(\"" + std::to_string(id++) + "," + row + "\");\n";
  }
  return page + "</script></html>";
}

struct FilterCase {
  // Becomes part of the test's name, so it must be unique in its table and hold only letters,
  // digits and underscores.
  const char* name;
  std::vector<std::string> options;
  std::vector<std::string> codes;  // the trains shown, in order
};

// The fixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class TicketFilterTest : public QueryCliTest, public ::testing::WithParamInterface<FilterCase> {};

// The filters and orders give the same trains in the same order in every format; a narrowed
// list says on stderr how many of how many trains it shows.
TEST_P(TicketFilterTest, ShowsTheChosenTrainsInOrder) {
  const FilterCase& c = GetParam();
  // Sorting and reversing are left out because they drop no train. A limit counts even when it
  // cuts nothing: --limit 50 still expects "showing 7 of 7 trains".
  const bool narrows = std::any_of(c.options.begin(), c.options.end(), [](const std::string& option) {
    return option == "--type" || option.starts_with("--depart") || option == "--arrive-before" ||
           option == "--seat" || option == "--limit";
  });
  for (const char* format : {"tsv", "csv", "json"}) {
    // A new server for each format, because the script holds a single reply and every run asks
    // again.
    test::ScriptedServer service;
    service.Enqueue({test::MakeReply(FilterTicketPage())});
    std::vector<std::string> args = {"tickets", "--service", service.BaseUrl(), "--date", "2031-05-05",
                                     "--from", "北京", "--to", "上海", "--format", format};
    args.insert(args.end(), c.options.begin(), c.options.end());
    // The arguments already name the scripted server, so the fixture must not insert the demo
    // service's address.
    const CliRun run = Run(args, false);
    ASSERT_EQ(run.status, 0) << format << ": " << run.err;
    const std::string note = "morvane-query: showing " + std::to_string(c.codes.size()) + " of 7 trains\n";
    // Works in both directions: the note has to end stderr when the list is narrowed and must be
    // missing when it is not.
    EXPECT_EQ(run.err.ends_with(note), narrows) << format << ": " << run.err;

    std::vector<std::string> codes;
    if (std::string(format) == "json") {
      ExpectMatchesSchema("tickets", run.out);
      const nlohmann::json document = ParseJson(run.out);
      // Counts the trains the service sent, not those shown, so it stays 7 even for the case that
      // leaves none.
      EXPECT_EQ(document["trains_in_answer"], 7);
      for (const auto& train : document["trains"]) codes.push_back(train["train_code"]);
    } else {
      const auto lines = Lines(run.out);
      // Starts behind the caption line; with no train left the loop does nothing and the list
      // stays empty.
      for (std::size_t i = 1; i < lines.size(); ++i) {
        // Cutting at the first comma is enough for CSV here, since the first cell holds no comma.
        const std::string first = std::string(format) == "tsv" ? Fields(lines[i])[0] : lines[i].substr(0, lines[i].find(','));
        // The printed cell is "G1(北京-上海)" while JSON gives the bare code, so the text is cut at
        // the bracket to compare all formats with one list.
        codes.push_back(first.substr(0, first.find('(')));
      }
    }
    EXPECT_EQ(codes, c.codes) << format;
  }
}

// Expected lists follow from the rows. Departing from 12:00 keeps T3 at exactly 12:00 and drops
// C2, whose time cannot be read. Arriving before 08:59 looks at the clock alone, so 3934 stays and
// D5 at 09:00 goes. Sorting by arrival adds the duration instead: K9 leaves at 22:00 and takes
// 8:00, which is 30:00 and so behind T3 at 18:00. Reversing a sort keeps C2 last, but reversing
// alone turns the page order round and puts C2 first. One seat class with places is enough: D5
// passes on first class though its second class is 无.
INSTANTIATE_TEST_SUITE_P(
    Cases, TicketFilterTest,
    ::testing::Values(
        FilterCase{"NoFilter", {}, {"G1", "D5", "K9", "Z7", "T3", "3934", "C2"}},
        FilterCase{"OneType", {"--type", "G"}, {"G1"}},
        FilterCase{"TypesInSmallLetters", {"--type", "gd"}, {"G1", "D5"}},
        FilterCase{"TypesWithCommas", {"--type", "K,Z"}, {"K9", "Z7"}},
        FilterCase{"OtherTypes", {"--type", "O"}, {"3934"}},
        FilterCase{"DepartAfterIsInclusive", {"--depart-after", "12:00"}, {"K9", "Z7", "T3"}},
        FilterCase{"DepartBefore", {"--depart-before", "06:10"}, {"D5", "3934"}},
        FilterCase{"DepartWindow", {"--depart-after", "6:00", "--depart-before", "20:00"}, {"G1", "D5", "Z7", "T3"}},
        // On the arrival day: the overnight trains arrive early in the morning.
        FilterCase{"ArriveBefore", {"--arrive-before", "08:59"}, {"K9", "Z7", "3934"}},
        FilterCase{"SeatByKey", {"--seat", "second_class"}, {"G1", "C2"}},
        FilterCase{"SeatByCaption", {"--seat", "硬卧,软卧"}, {"K9", "Z7"}},
        // "0" and "无" are no seats; "有" is.
        FilterCase{"SeatNoneAndZeroAreNotAvailable", {"--seat", "hard_seat"}, {"3934"}},
        FilterCase{"SeatOfEitherClass", {"--seat", "First_Class, 二等座"}, {"G1", "D5", "C2"}},
        // Times that do not read go last, in either direction.
        FilterCase{"SortByDeparture", {"--sort", "depart"}, {"3934", "D5", "G1", "T3", "Z7", "K9", "C2"}},
        FilterCase{"SortByDepartureReversed", {"--sort", "depart", "--reverse"}, {"K9", "Z7", "T3", "G1", "D5", "3934", "C2"}},
        FilterCase{"SortByDuration", {"--sort", "duration"}, {"D5", "G1", "T3", "K9", "Z7", "3934", "C2"}},
        // By the moment of arrival, the day included: 3934 arrives the next day at 08:59.
        FilterCase{"SortByArrival", {"--sort", "arrive"}, {"D5", "G1", "T3", "K9", "Z7", "3934", "C2"}},
        FilterCase{"ReverseAlone", {"--reverse"}, {"C2", "3934", "T3", "Z7", "K9", "D5", "G1"}},
        FilterCase{"ReverseTurnedOff", {"--sort", "depart", "--reverse=false"}, {"3934", "D5", "G1", "T3", "Z7", "K9", "C2"}},
        FilterCase{"Limit", {"--limit", "2"}, {"G1", "D5"}},
        FilterCase{"LimitAboveTheCount", {"--limit", "50"}, {"G1", "D5", "K9", "Z7", "T3", "3934", "C2"}},
        FilterCase{"FilterSortAndLimit", {"--type", "GDK", "--sort", "duration", "--limit", "3"}, {"D5", "G1", "K9"}},
        FilterCase{"NothingLeft", {"--type", "G", "--depart-after", "09:00"}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct BadFilterCase {
  const char* name;
  std::vector<std::string> options;
  const char* message;  // stderr starts with it
};

class BadTicketFilterTest : public QueryCliTest, public ::testing::WithParamInterface<BadFilterCase> {};

// A bad value is a usage error that names the values allowed, and nothing is asked.
TEST_P(BadTicketFilterTest, IsAUsageErrorNamingTheAllowedValues) {
  // No reply is scripted, as the options have to be refused before any request goes out.
  test::ScriptedServer service;
  std::vector<std::string> args = {"tickets", "--service", service.BaseUrl(), "--date", "2031-05-05",
                                   "--from", "北京", "--to", "上海"};
  args.insert(args.end(), GetParam().options.begin(), GetParam().options.end());
  const CliRun run = Run(args, false);
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(run.err.rfind(GetParam().message, 0), 0u) << run.err;
  EXPECT_TRUE(run.err.ends_with(kHelpHint)) << run.err;
  EXPECT_TRUE(service.Requests().empty());
}

// One bad letter spoils the whole value: GX fails although G is a type. A lone comma is not an
// empty argument but names no type, and 24:00 lies one minute past the last time allowed.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadTicketFilterTest,
    ::testing::Values(
        BadFilterCase{"UnknownType", {"--type", "GX"}, "morvane-query: --type takes train types by letter: G, D, C, Z, T, K, O"},
        BadFilterCase{"NoType", {"--type", ","}, "morvane-query: --type needs at least one of G, D, C, Z, T, K, O"},
        BadFilterCase{"HourPastTheDay", {"--depart-after", "24:00"}, "morvane-query: --depart-after takes a time HH:MM from 00:00 to 23:59"},
        BadFilterCase{"NotATime", {"--arrive-before", "noon"}, "morvane-query: --arrive-before takes a time HH:MM"},
        BadFilterCase{"UnknownSeat", {"--seat", "business"}, "morvane-query: --seat takes seat classes hard_seat (硬座), soft_seat (软座)"},
        BadFilterCase{"NoSeat", {"--seat", " , "}, "morvane-query: --seat needs at least one seat class: hard_seat (硬座)"},
        BadFilterCase{"UnknownOrder", {"--sort", "price"}, "morvane-query: --sort takes depart, arrive or duration; not \"price\""},
        BadFilterCase{"LimitZero", {"--limit", "0"}, "morvane-query: --limit takes a whole number of trains above 0"},
        BadFilterCase{"LimitNegative", {"--limit", "-3"}, "morvane-query: --limit takes a whole number of trains above 0"},
        BadFilterCase{"ReverseTakesATruthValueOnly", {"--reverse=maybe"}, "morvane-query: "}),
    [](const auto& info) { return std::string(info.param.name); });

// The stations a script may name: a part of a name finds every name that holds it.
TEST_F(QueryCliTest, StationsListsTheNamesThatMatch) {
  const CliRun north = Run({"stations", "北"}, false);
  ASSERT_EQ(north.status, 0) << north.err;
  const auto names = Lines(north.out);
  // Without this the loop below would pass on an empty list.
  ASSERT_FALSE(names.empty());
  EXPECT_NE(std::find(names.begin(), names.end(), "北京"), names.end());
  for (const std::string& name : names) EXPECT_NE(name.find("北"), std::string::npos) << name;

  const CliRun json = Run({"stations", "--format", "json", " 北 "}, false);
  ASSERT_EQ(json.status, 0) << json.err;
  ExpectMatchesSchema("stations", json.out);
  // Blanks around the text and an option ahead of it change nothing: the same names come in the
  // same order as in the plain list.
  EXPECT_EQ(ParseJson(json.out)["stations"], nlohmann::json(names));

  const CliRun csv = Run({"stations", "北", "--format", "csv"}, false);
  EXPECT_EQ(csv.out.rfind("name\r\n北", 0), 0u) << csv.out;

  // Nothing found is an empty list with a note, not a failure.
  const CliRun none = Run({"stations", "火星"}, false);
  EXPECT_EQ(none.status, 0);
  EXPECT_EQ(none.out, "");
  EXPECT_EQ(none.err, "morvane-query: no station of the list matches \"火星\"\n");

  // No text, only blanks and two texts are usage errors, unlike a text that matches nothing.
  EXPECT_EQ(Run({"stations"}, false).status, 2);
  EXPECT_EQ(Run({"stations", "  "}, false).status, 2);
  EXPECT_EQ(Run({"stations", "北", "京"}, false).status, 2);
}

// Agencies and stops carry numbers where the page wrote numbers, and the text beside them.
TEST_F(QueryCliTest, AgencyAndTimetableJsonAreTyped) {
  const CliRun agencies = Run({"agencies", "--city", "石家庄", "--format", "json"});
  ASSERT_EQ(agencies.status, 0) << agencies.err;
  ExpectMatchesSchema("agencies", agencies.out);
  const nlohmann::json listed = ParseJson(agencies.out);
  // Only the city was given, so the province has to be looked up from it.
  EXPECT_EQ(listed["query"]["province"], "河北");
  ASSERT_FALSE(listed["agencies"].empty());
  for (const auto& agency : listed["agencies"]) {
    // The number must agree with the digits that open the text; stoi throws when there are none.
    EXPECT_EQ(agency["windows"].get<int>(), std::stoi(agency["windows_text"].get<std::string>()));
  }
  const CliRun by_station = Run({"agencies", "--station", "三亚", "--format", "json"});
  ASSERT_EQ(by_station.status, 0) << by_station.err;
  ExpectMatchesSchema("agencies", by_station.out);

  const auto trains = ExpectedRows("北京", "上海", 5, 5);
  ASSERT_FALSE(trains.empty());
  // The code comes from the demo service's own generated rows, so the test does not depend on a
  // fixed train.
  const std::string code = trains[0][0].substr(0, trains[0][0].find('('));
  const CliRun stops = Run({"timetable", "--timetable-service", service_->BaseUrl(), "--train", code, "--format", "json"});
  ASSERT_EQ(stops.status, 0) << stops.err;
  ExpectMatchesSchema("timetable", stops.out);
  const nlohmann::json document = ParseJson(stops.out);
  EXPECT_EQ(document["query"]["train"], code);
  int number = 0;
  // Starting at -1 lets the first stop stand at 0 for distance and for running time.
  double distance = -1;
  int running = -1;
  for (const auto& stop : document["stops"]) {
    EXPECT_EQ(stop["train_code"], code);
    // Numbers must run 1, 2, 3 without a gap, while distance and time may repeat but never fall.
    EXPECT_EQ(stop["stop_number"], ++number);
    EXPECT_GE(stop["distance_km"].get<double>(), distance);
    EXPECT_GE(stop["running_minutes"].get<int>(), running);
    distance = stop["distance_km"];
    running = stop["running_minutes"];
  }
  // Catches an empty or one-stop list, which the loop would accept.
  EXPECT_GE(number, 2);
}

// Fares in yuan, a berth's fare each for the sleepers; the text stays beside them.
TEST_F(QueryCliTest, FareJsonHasOneFareABerth) {
  test::ScriptedServer service;
  // Replies are scripted in the order the command needs them: first the train list that holds K9,
  // then the fare row.
  service.Enqueue({test::MakeReply(FilterTicketPage())});
  service.Enqueue({test::MakeReply(
      "addRow(1,x,K9,北京,上海,120.5,--,200.0/210.0/220.5,300.0/320.0,--,--,--,免费,120.5<!--")});
  const CliRun run = Run({"fares", "--service", service.BaseUrl(), "--date", "2031-05-05", "--from", "北京", "--to",
                          "上海", "--train", "K9", "--format", "json"},
                         false);
  ASSERT_EQ(run.status, 0) << run.err;
  ExpectMatchesSchema("fares", run.out);
  const nlohmann::json fares = ParseJson(run.out)["fares"][0]["fares"];
  // Whole objects are compared, so an extra or missing key fails as well. Three fares with slashes
  // become upper, middle and lower, two become upper and lower, and "--" gives a null yuan.
  EXPECT_EQ(fares["hard_seat"], nlohmann::json::parse(R"({"text":"120.5","yuan":120.5})"));
  EXPECT_EQ(fares["soft_seat"], nlohmann::json::parse(R"({"text":"--","yuan":null})"));
  EXPECT_EQ(fares["hard_sleeper"],
            nlohmann::json::parse(R"({"text":"200.0/210.0/220.5","upper":200.0,"middle":210.0,"lower":220.5})"));
  EXPECT_EQ(fares["soft_sleeper"], nlohmann::json::parse(R"({"text":"300.0/320.0","upper":300.0,"lower":320.0})"));
  // A text that is no fare stays as text; the no-seat column repeats the hard seat.
  EXPECT_EQ(fares["deluxe_soft_sleeper"], nlohmann::json::parse(R"({"text":"免费","upper":null,"lower":null})"));
  EXPECT_EQ(fares["no_seat"], fares["hard_seat"]);
}

}  // namespace
}  // namespace morvane::cli
