#include "queries/agency_query.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/gbk.h"
#include "support/step_by_step_agency_parse.h"
#include "web/text_primitives.h"

namespace morvane {
namespace {

struct CityCase {
  const char* city;
  const char* province;  // nullptr: no province
};

class ProvinceLookupTest : public ::testing::TestWithParam<CityCase> {};

TEST_P(ProvinceLookupTest, FirstRowWhoseCitiesContainTheCity) {
  const auto province = ProvinceOfCity(Gbk(GetParam().city));
  if (GetParam().province == nullptr) {
    EXPECT_FALSE(province.has_value()) << GetParam().city;
  } else {
    EXPECT_EQ(province, Gbk(GetParam().province)) << GetParam().city;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cities, ProvinceLookupTest,
    ::testing::Values(CityCase{"石家庄", "河北"}, CityCase{"秦皇岛", "河北"}, CityCase{"北京", "北京"},
                      CityCase{"七台河", "黑龙江"}, CityCase{"吉林", "吉林"}, CityCase{"三亚市", "海南"},
                      // Part of a longer city name is found; a city with a character added is not.
                      CityCase{"家庄", "河北"}, CityCase{"延边", "吉林"}, CityCase{"石家庄市", nullptr},
                      CityCase{"", nullptr}, CityCase{"火星", nullptr}));

TEST(ProvinceTableTest, CityListsLoseTheBlanksAfterCommas) {
  const TStringArray hebei = CitiesOfProvince(4);
  ASSERT_EQ(hebei.size(), 11u);
  EXPECT_EQ(hebei[2], Gbk("秦皇岛"));
  EXPECT_EQ(hebei[4], Gbk("邢台"));
  EXPECT_EQ(CitiesOfProvince(0), TStringArray{Gbk("北京")});
  EXPECT_TRUE(CitiesOfProvince(31).empty());
}

TEST(AgencyInputTest, CityOfAStationItemIsTheTextBeforeItsFirstBlank) {
  const std::pair<const char*, const char*> cases[] = {
      {"北京 代售点", "北京"}, {" 北京 代售点", ""}, {"北 京 代售点", "北"}, {"北京", ""}, {"发站 代售点", "发站"}};
  for (const auto& [caption, city] : cases) EXPECT_EQ(CityOfStationItem(Gbk(caption)), Gbk(city)) << caption;
}

TEST(AgencyInputTest, PlaceholderAndBlanksMeanNoFilter) {
  const std::pair<const char*, const char*> cases[] = {
      {"地址中包含", ""}, {"  地址中包含 ", ""}, {"   ", ""}, {"", ""}, {" Road 2 ", "Road 2"}, {"地址中包含路", "地址中包含路"}};
  for (const auto& [text, filter] : cases) EXPECT_EQ(AgencyFilterOf(Gbk(text)), Gbk(filter)) << text;
}

TEST(AgencyBodyTest, JoinsProvinceCityAndTheFixedCountry) {
  EXPECT_EQ(BuildAgencyBody(Gbk("河北"), Gbk("石家庄")),
            "province=%E6%B2%B3%E5%8C%97&province_new_value=false&city=%E7%9F%B3%E5%AE%B6%E5%BA%84&city_new_value="
            "false&country=%3D%3D%E8%AF%B7%E9%80%89%E6%8B%A9%3D%3D&country_new_value=true");
}

const std::string kWorkedAnswer =
    "AAA<?xml version='1.0' ?><rows><row id='1'><cell>1</cell><cell>N1</cell><cell>123456789Road 1^L1</cell>"
    "<cell>H1</cell><cell>W1</cell></row><row id='2'><cell>2</cell><cell>N2</cell><cell>123456789Road 2^L2</cell>"
    "<cell>H2</cell><cell>W2</cell></row></rows>12345parent.mygrid.parse(s,\"xml\");BBB";

struct AgencyCase {
  const char* name;
  std::string answer;
  std::string filter;
  std::vector<AgencyRow> rows;
};

class AgencyAnswerTest : public ::testing::TestWithParam<AgencyCase> {};

TEST_P(AgencyAnswerTest, ListsTheRowsThatPassTheFilter) {
  EXPECT_EQ(ParseAgencyAnswer(GetParam().answer, GetParam().filter), GetParam().rows);
}

const AgencyRow kRow1{"N1", "Road 1", "H1", "W1"};
const AgencyRow kRow2{"N2", "Road 2", "H2", "W2"};

std::string Replaced(std::string text, const std::string& old_text, const std::string& new_text) {
  return ReplaceEvery(text, old_text, new_text);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, AgencyAnswerTest,
    ::testing::Values(
        AgencyCase{"WorkedExample", kWorkedAnswer, "", {kRow1, kRow2}},
        // The filter sees the whole address cell: its first nine bytes and what follows "^" too.
        AgencyCase{"FilterRoad2", kWorkedAnswer, "Road 2", {kRow2}},
        AgencyCase{"FilterAfterTheCaret", kWorkedAnswer, "L1", {kRow1}},
        AgencyCase{"FilterInTheFirstNineBytes", kWorkedAnswer, "123", {kRow1, kRow2}},
        AgencyCase{"FilterMatchingNothing", kWorkedAnswer, "Road 3", {}},
        AgencyCase{"AddressWithoutCaretIsEmpty", Replaced(kWorkedAnswer, "Road 1^L1", "Road 1"), "",
                   {AgencyRow{"N1", "", "H1", "W1"}, kRow2}},
        AgencyCase{"CaretAtTheTenthByte", Replaced(kWorkedAnswer, "123456789Road 1^L1", "123456789^L1"), "",
                   {AgencyRow{"N1", "", "H1", "W1"}, kRow2}},
        // A piece with fewer than five cells ends the list, whatever follows.
        AgencyCase{"ShortPieceEndsTheList",
                   Replaced(kWorkedAnswer, "<row id='1'>", "<row id='0'><cell>0</cell><cell>short</cell></row><row id='1'>"),
                   "", {}},
        AgencyCase{"NoMarkers", "<html>nothing here</html>", "", {}},
        AgencyCase{"EmptyAnswer", "", "", {}},
        AgencyCase{"ParseCallTooEarly", "<?xml version='1.0' ?>parent.mygrid.parse(s,\"xml\");", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct PieceCase {
  const char* name;
  std::string rows;  // between "<rows>" and "</rows>"
};

class AgencyOneWalkCutTest : public ::testing::TestWithParam<PieceCase> {};

// The replacements are done in one walk where that gives the same text; every row, filtered or
// not, must be what the plain replacements one after another give.
TEST_P(AgencyOneWalkCutTest, GivesTheRowsOfTheStepByStepCut) {
  const std::string answer =
      "<?xml version='1.0' ?><rows>" + GetParam().rows + "</rows>12345parent.mygrid.parse(s,\"xml\");";
  const std::vector<AgencyRow> all = step_by_step::AgencyRows(answer, "");
  EXPECT_EQ(ParseAgencyAnswer(answer, ""), all);
  EXPECT_EQ(ParseAgencyAnswer(answer, "R"), step_by_step::AgencyRows(answer, "R"));
  EXPECT_FALSE(all.empty());
}

const std::string kRow = "<row id='1'><cell>1</cell><cell>N</cell><cell>123456789Road^L</cell><cell>H</cell><cell>W</cell></row>";

// Rows whose markers stand at every place of a 64-byte block, across its end too: the walk takes the
// marks a block at a time.
std::string MarkersAtEveryBlockPlace() {
  std::string rows;
  for (std::size_t pad = 0; pad < 64; ++pad) {
    rows += "<row id='1'><cell>" + std::string(pad, 'x') + "</cell><cell>N</cell><cell>123456789Road^L</cell><cell>H" +
            "</cell><cell>W</cell></row>";
  }
  return rows;
}

// Runs of ',' of every length up to three words in front of a row's end, each behind the comma of
// a cell's end: a run's end is searched for eight bytes at a time.
std::string CommaRunsOfEveryLength() {
  std::string rows;
  for (std::size_t length = 1; length <= 24; ++length) {
    rows += "<row id='1'><cell>1</cell><cell>N</cell><cell>123456789R^L</cell><cell>H</cell><cell>W</cell>" +
            std::string(length, ',') + "</row>";
  }
  return rows;
}

INSTANTIATE_TEST_SUITE_P(
    Pieces, AgencyOneWalkCutTest,
    ::testing::Values(
        PieceCase{"PlainRows", kRow + kRow},
        // Removals that join the text into a marker a later replacement meets.
        PieceCase{"RemovedCellJoinsRowEnd", kRow + "<row><cell>2</cell><cell>N</cell><cell>123456789R^L</cell><cell>H"
                                                   "</cell><cell>W</cell></ro<cell>w>" + kRow},
        PieceCase{"RemovedRowsJoinsCellEnd", "<row><cell>1</cell><cell>N</cell><cell>123456789R^L</cell><cell>H</cell>"
                                             "<cell>W</c<rows>ell></row>" + kRow},
        PieceCase{"RemovedCellJoinsHash", kRow + "<row><cell>1</cell><cell>N#1<cell>2#</cell><cell>123456789R^L</cell>"
                                          "<cell>H</cell><cell>W</cell></row>" + kRow},
        PieceCase{"RemovedXmlHeadJoinsRowsEnd", kRow + "</ro<?xml version='1.0' ?>ws>" + kRow},
        // A removal that joins into a marker an earlier replacement has passed: it stays.
        PieceCase{"RemovedCellJoinsCellEnd", "<row><cell>1</cell><cell>N</ce<cell>ll></cell><cell>123456789R^L</cell>"
                                             "<cell>H</cell><cell>W</cell></row>" + kRow},
        // The separators the last two replacements merge.
        PieceCase{"CommaBeforeEveryRowEnd", kRow + "<row><cell>1</cell><cell>N</cell><cell>123456789R^L</cell><cell>H"
                                                   "</cell><cell>W</cell>,,</row>;,;;" + kRow},
        PieceCase{"RunsOfSemicolons", kRow + ";;;;;" + kRow + ";;;;;;" + kRow + ",;;," + kRow},
        // A ',' dropped in front of a ';' joins the runs on both sides of it.
        PieceCase{"CommaBetweenSemicolons", kRow + ",;;" + kRow + ";,;" + kRow + ",,;" + kRow},
        PieceCase{"HashMarkersSideBySide", kRow + "#12#12#12#" + kRow + "#12#,#12#" + kRow},
        PieceCase{"MarkersAtEveryBlockPlace", MarkersAtEveryBlockPlace()},
        PieceCase{"CellMarkersCutShort", kRow + "<row><cell>1</cellx<cell>N</cel><cellx>123456789R^L</cell><cel>H"
                                                "</cell><cell>W</cell></row>" + kRow},
        PieceCase{"CommaRunsOfEveryLength", CommaRunsOfEveryLength()},
        PieceCase{"CommasInCells", "<row><cell>1,2</cell><cell>N,</cell><cell>,123456789R^L</cell><cell>H;</cell>"
                                   "<cell>W</cell></row>" + kRow},
        PieceCase{"MarkupThatIsNoMarker", "<row><cell><b>1</cell><cell><c</cell><cell>123456789<R^L</cell><cell>#1"
                                          "</cell><cell>W</cell></row>" + kRow},
        // 0x81 0x3C is no character: the '<' behind the lead byte starts a marker all the same.
        PieceCase{"LeadByteInFrontOfAMarker", "<row><cell>1</cell><cell>N\x81</cell><cell>123456789R^L</cell>"
                                              "<cell>H</cell><cell>W\xB1</cell></row>" + kRow}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AgencyCaptionTest, CountsInDecimal) {
  EXPECT_EQ(AgencyCaption(12), Gbk("代售点 12个"));
  EXPECT_EQ(AgencyCaption(0), Gbk("代售点 0个"));
}

}  // namespace
}  // namespace morvane
