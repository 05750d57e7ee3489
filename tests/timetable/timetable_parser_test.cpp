#include "timetable/timetable_parser.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/gbk.h"
#include "support/step_by_step_timetable_parse.h"
#include "web/text_primitives.h"

namespace morvane {
namespace {

const std::string kRowStart =
    "<tr class=\"gridout\" onmouseout=\"this.className='gridout'\" onmouseover=\"this.className='gridhover'\">";

std::string Cells(const std::vector<std::string>& cells) {
  std::string text;
  for (const std::string& cell : cells) text += "<td>" + cell + "</td>\n";
  return text;
}

// The worked example: one row of nine cells between "</thead>" and "</TABLE>".
std::string Page(const std::string& rows, const std::string& end = "</TABLE>") {
  return "<html><table><thead><tr><th>车次</th></tr></thead>\n" + rows + end + "</html>";
}

const std::string kBeijingRow =
    kRowStart + "\n" +
    Cells({"K1", "1", "<a href=\"/lieche/zhan.php?zhan=北京\">北京</a>", "--", "20:58", "--", "0:00", "0", "¥0"}) +
    "</tr>\n";

struct ParseCase {
  const char* name;
  std::string answer;
  std::optional<std::vector<std::vector<std::string>>> rows;  // UTF-8; nothing: the no-data result
};

class TimetableParserTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(TimetableParserTest, CutsTheStops) {
  const auto parsed = ParseTimetableAnswer(TrimBlanks(AnsiFromUtf8(GetParam().answer)));
  ASSERT_EQ(parsed.has_value(), GetParam().rows.has_value());
  if (!parsed) return;
  std::vector<std::vector<std::string>> rows;
  for (const TimetableRow& row : *parsed) {
    auto& cells = rows.emplace_back();
    for (const std::string& cell : row) cells.push_back(Utf8FromAnsi(cell));
  }
  EXPECT_EQ(rows, *GetParam().rows);
}

using Rows = std::vector<std::vector<std::string>>;

INSTANTIATE_TEST_SUITE_P(
    Answers, TimetableParserTest,
    ::testing::Values(
        ParseCase{"WorkedExample", Page(kBeijingRow), Rows{{"K1", "1", "北京", "--", "20:58", "--", "0:00", "0"}}},
        ParseCase{"TwoRowsInPageOrder",
                  Page(kBeijingRow + kRowStart + Cells({"K1", "2", "天津", "22:10", "22:16", "6分", "1:12", "137", "¥9"})),
                  Rows{{"K1", "1", "北京", "--", "20:58", "--", "0:00", "0"},
                       {"K1", "2", "天津", "22:10", "22:16", "6分", "1:12", "137"}}},
        ParseCase{"UpperCaseTags", Page("<TR><TD>T9<TD>1<TD>上海<TD>--<TD>08:00<TD>--<TD>0:00<TD>0</TR>"),
                  Rows{{"T9", "1", "上海", "--", "08:00", "--", "0:00", "0"}}},
        ParseCase{"NoHeadEnd", "<html><table>" + kBeijingRow + "</TABLE>", std::nullopt},
        // Fewer than eleven characters in front of "</thead>".
        ParseCase{"HeadEndTooEarly", "0123456789</thead>" + kBeijingRow + "</TABLE>", std::nullopt},
        ParseCase{"HeadEndAtTwelve", "01234567890</thead>" + kBeijingRow + "</TABLE>",
                  Rows{{"K1", "1", "北京", "--", "20:58", "--", "0:00", "0"}}},
        ParseCase{"LowerCaseTableEndOnly", Page(kBeijingRow, "</table>"), Rows{}},
        ParseCase{"NothingBehindTheHead", "<html><table></thead>", Rows{}},
        // Only "<tr>" and "<TR>" start a row: other attributes give none.
        ParseCase{"OtherRowAttributes", Page("<tr class=\"odd\">" + Cells({"K1", "1", "北京", "-", "-", "-", "-", "0"})),
                  Rows{}},
        ParseCase{"CellWithoutTagsKeepsItsLastCharacter",
                  Page("<tr><td>K1<td>1<td>北京<td>a<td>b<td>c<td>d<td>999"), Rows{{"K1", "1", "北京", "a", "b", "c", "d", "999"}}},
        ParseCase{"NestedTagsKeepTheInnerOne",
                  Page("<tr><td>K1<td>1<td><a href=x><b>北京</b><td>a<td>b<td>c<td>d<td>e"),
                  Rows{{"K1", "1", "<b>北京</b>", "a", "b", "c", "d", "e"}}},
        ParseCase{"MoreThanNineCells", Page("<tr><td>1<td>2<td>3<td>4<td>5<td>6<td>7<td>8<td>9<td>10<td>11"),
                  Rows{{"1", "2", "3", "4", "5", "6", "7", "8"}}},
        ParseCase{"FewerThanNineCellsShowEmpty", Page("<tr><td>K1<td>1<td>北京"),
                  Rows{{"K1", "1", "北京", "", "", "", "", ""}}},
        ParseCase{"NoAnswer", "no", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

struct PieceCase {
  const char* name;
  std::string answer;  // working text
};

class TimetableOneWalkCutTest : public ::testing::TestWithParam<PieceCase> {};

// The replacements are done in one walk where that gives the same text; every row must be what
// the plain replacements one after another give.
TEST_P(TimetableOneWalkCutTest, GivesTheRowsOfTheStepByStepCut) {
  const std::string answer = TrimBlanks(GetParam().answer);
  const auto parsed = ParseTimetableAnswer(answer);
  EXPECT_EQ(parsed, step_by_step::TimetableRows(answer));
  ASSERT_TRUE(parsed.has_value());
  EXPECT_FALSE(parsed->empty());
}

const std::string kRowAttribute =
    " class=\"gridout\" onmouseout=\"this.className='gridout'\" onmouseover=\"this.className='gridhover'\"";

// Rows whose station cell holds its first ">" at every place of cells up to 20 bytes long, and
// none: a cell's text is searched for ">" eight bytes at a time.
std::string CloseAtEveryPlace() {
  std::string rows;
  for (std::size_t size = 0; size <= 20; ++size) {
    for (std::size_t close = 0; close <= size; ++close) {
      std::string cell(size, 'a');
      if (close < size) cell[close] = '>';
      if (close + 2 < size) cell[close + 2] = '>';
      rows += kRowStart + Cells({"K1", "1", cell, "--"}) + "</tr>\n";
    }
  }
  return rows;
}

// Rows whose row start stands at every place of a 64-byte block: the walk takes the marks a block
// at a time and must pass over those within the row attribute, also in the block behind.
std::string RowStartAtEveryBlockPlace() {
  std::string rows;
  for (std::size_t pad = 0; pad < 64; ++pad) rows += kRowStart + Cells({"K1", std::string(pad, 'x'), "--"}) + "</tr>\n";
  return rows;
}

INSTANTIATE_TEST_SUITE_P(
    Pieces, TimetableOneWalkCutTest,
    ::testing::Values(
        PieceCase{"PlainRows", Gbk(Page(kBeijingRow + kBeijingRow))},
        // Removals that join the text into a tag that a later replacement or the cell cut meets.
        PieceCase{"RemovedCellEndJoinsRowStart", Gbk(Page(kBeijingRow + "<t</td>r><td>K2<td>2" + kBeijingRow))},
        PieceCase{"RemovedLinkEndJoinsCellStart", Gbk(Page(kBeijingRow + "<tr><td>K2<t</a>d>2<td>3" + kBeijingRow))},
        PieceCase{"RemovedAttributeJoinsUpperCaseRow", Gbk(Page(kBeijingRow + "<TR" + kRowAttribute + "><TD>K2" + kBeijingRow))},
        PieceCase{"AttributeThenAnotherRemoval", Gbk(Page(kBeijingRow + "<tr" + kRowAttribute + "</a>><td>K2" + kBeijingRow))},
        PieceCase{"AttributeTwice", Gbk(Page(kBeijingRow + "<tr" + kRowAttribute + kRowAttribute + "><td>K2" + kBeijingRow))},
        PieceCase{"AttributeWithoutTagEnd", Gbk(Page(kBeijingRow + "<tr" + kRowAttribute + " ><td>K2" + kBeijingRow))},
        PieceCase{"AttributeAfterOtherTag", Gbk(Page(kBeijingRow + "<td" + kRowAttribute + ">K2<td>3" + kBeijingRow))},
        // A removal that joins into a tag an earlier replacement has passed: it stays.
        PieceCase{"RemovedLinkEndJoinsRowEnd", Gbk(Page(kBeijingRow + "<tr><td>K2</t</a>r><td>3" + kBeijingRow))},
        PieceCase{"UpperAndLowerCaseMixed", Gbk(Page("<TR><td>T9<TD>1</TD><td>上海</td></TR><tr><TD>K1</td>" + kBeijingRow))},
        PieceCase{"CloseAtEveryPlaceInACell", Gbk(Page(CloseAtEveryPlace()))},
        PieceCase{"RowStartAtEveryBlockPlace", Gbk(Page(RowStartAtEveryBlockPlace()))},
        PieceCase{"CellEndWithoutItsClose", Gbk(Page(kBeijingRow + "<tr><td>K2</tdx<td>3</td <td>4</td" + kBeijingRow))},
        // The byte in front of the table end is not part of the rows: each text ends in a cell tag.
        PieceCase{"CellStartEndsTheText", Gbk(Page(kBeijingRow + "<tr><td>K2<td>x"))},
        PieceCase{"CellEndEndsTheText", Gbk(Page(kBeijingRow + "<tr><td>K2</tdx"))},
        PieceCase{"CellEndPrefixEndsTheText", Gbk(Page(kBeijingRow + "<tr><td>K2</tx"))},
        PieceCase{"SemicolonsInCells", Gbk(Page(kBeijingRow + "<tr><td>K;2<td>;<td> 3 ;" + kBeijingRow))},
        PieceCase{"BlankPiecesAndTail", Gbk(Page(kBeijingRow + "<tr>  <tr>\n" + kBeijingRow + "<tr>   "))},
        PieceCase{"MarkupThatIsNoTag", Gbk(Page(kBeijingRow + "<tr><td><<td>< td>a <b<td>x" + kBeijingRow))},
        // 0x81 0x3C is no character: the '<' behind the lead byte starts a tag all the same.
        PieceCase{"LeadByteInFrontOfATag",
                  ReplaceEvery(ReplaceEvery(Gbk(Page(kBeijingRow + "<tr><td>K2@<td>2$</td>" + kBeijingRow)), "@", "\x81"),
                               "$", "\xB1")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TimetablePathTest, EncodesEverythingButUnreservedCharacters) {
  const std::pair<std::string, std::string> cases[] = {
      {"K101", "/lieche/checi.php?checi=K101"},
      {"  G7 ", "/lieche/checi.php?checi=G7"},
      {"   ", "/lieche/checi.php?checi="},
      {"K1 2#x&y?z", "/lieche/checi.php?checi=K1%202%23x%26y%3Fz"},
      {"K1\r\nHost: x", "/lieche/checi.php?checi=K1%0D%0AHost%3A%20x"},
  };
  for (const auto& [typed, path] : cases) EXPECT_EQ(TimetablePathFor(typed), path) << typed;
}

}  // namespace
}  // namespace morvane
