/*
 * Checks the form body of a remaining ticket query and the parsing of its answer, a page script
 * whose addRow calls carry the rows. Small builders make answers with a caption at a fixed
 * distance from its markers and enough padding to pass the length limit. The parser cuts its rows
 * in one walk, so its results are compared both with expected cells and with a plain step-by-step
 * parse, and the streaming scan must give the same rows. The train code helpers are tested on
 * their own at the end.
 */
#include "queries/remaining_ticket_query.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "support/gbk.h"
#include "support/step_by_step_ticket_parse.h"
#include "web/text_primitives.h"

namespace morvane {
namespace {

// One call: the row id, then one quoted text of a sequence number, the caption and 14 columns.
std::string RowCall(const std::string& caption, const std::string& first_column = "A") {
  // Split at its commas, a call has 17 cells: "myused(7" at index 0, the sequence number at 1, the
  // caption at 2, the first column at 3 and "14" at 16. The row tests rely on these positions, and
  // the parser puts the train code at 17.
  std::string call = "parent.mygrid.addRow(7,\"1," + caption + "," + first_column;
  for (int column = 2; column <= 14; ++column) {
    call += ',';
    call += std::to_string(column);
  }
  return call + "\")";
}

// An answer with caption "CAPT" and the given script calls, padded to at least min_length bytes
// in front of the caption.
std::string Answer(const std::string& calls, std::size_t min_length = 700) {
  // The nine bytes between "CAPT" and "parent.mygrid.clearAll" are needed: the caption is cut by
  // distance, not at its closing quote, so a byte more or less there would change the caption.
  const std::string head = "<div id=x>innerHTML='CAPT'; 123456parent.mygrid.clearAll();";
  const std::string tail = "</script>";
  std::string answer = head + calls + tail;
  // Padding goes in front so that the distance between the two caption markers stays the same. An
  // answer that is already long enough is left alone.
  if (answer.size() < min_length) answer.insert(0, min_length - answer.size(), '-');
  return answer;
}

TEST(RemainingTicketBodyTest, JoinsTheTwentyFieldsInOrder) {
  // The stations are passed in encoded, as for the fare query, but there is no train code
  // argument: the field is sent empty.
  EXPECT_EQ(BuildRemainingTicketBody("05", "05", EncodeQueryValue(Gbk("北京")), EncodeQueryValue(Gbk("上海"))),
            "lx=0&nmonth3=05&nmonth3_new_value=TRUE&nday3=05&nday3_new_value=FALSE&startStation_ticketLeft="
            "%E5%8C%97%E4%BA%AC&startStation_ticketLeft_new_value=TRUE&arriveStation_ticketLeft=%E4%B8%8A%E6%"
            "B5%B7&arriveStation_ticketLeft_new_value=TRUE&trainCode=&trainCode_new_value=TRUE&rFlag=1&name_c"
            "kball=value_ckball&tFlagDC=DC&tFlagZ=Z&tFlagT=T&tFlagK=K&tFlagPK=PK&tFlagPKE=PKE&tFlagLK=LK");
}

// The caption is given here without the text that is added when no rows are read; the test appends
// it.
struct CaptionCase {
  const char* name;
  std::string answer;
  std::string caption;
};

class RemainingTicketCaptionTest : public ::testing::TestWithParam<CaptionCase> {};

// These answers are all far below 700 bytes, so none has its rows read. A caption starts 11 bytes
// behind p1 and has p2 - p1 - 20 bytes. A missing marker counts as position 0, with positions
// counted from 1: in StartMarkerMissing p2 is 30, which gives the ten bytes from position 11,
// "ABCDEFGHIJ". In the early end case p2 is 11, the length would be -9, and the caption is empty.
TEST_P(RemainingTicketCaptionTest, CutsTheCaptionByFixedOffsets) {
  const CaptionCase& c = GetParam();
  const RemainingTicketAnswer result = ParseRemainingTicketAnswer(c.answer);
  EXPECT_EQ(result.Caption, c.caption + Gbk(",列车余票信息暂无"));
  EXPECT_FALSE(result.RowsParsed);
  EXPECT_TRUE(result.Rows.empty());
}

// p2 = p1 + 24 gives the four bytes at p1 + 11 .. p1 + 14.
INSTANTIATE_TEST_SUITE_P(
    Markers, RemainingTicketCaptionTest,
    ::testing::Values(CaptionCase{"BothMarkers", "xxinnerHTML='ABCD'12345678parent.mygrid.clearAll", "ABCD"},
                      CaptionCase{"EndMarkerMissing", "innerHTML='ABCD'123456789", ""},
                      CaptionCase{"StartMarkerMissing", "0123456789ABCDEFGHIJ123456789parent.mygrid.clearAll",
                                  "ABCDEFGHIJ"},
                      CaptionCase{"StartMarkerMissingEarlyEnd", "0123456789parent.mygrid.clearAll", ""},
                      CaptionCase{"Empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RemainingTicketAnswerTest, SevenHundredBytesIsTheFirstLengthWithRows) {
  const std::string calls = RowCall("K1");
  const std::string at_limit = Answer(calls, 700);
  ASSERT_EQ(at_limit.size(), 700u);
  const RemainingTicketAnswer parsed = ParseRemainingTicketAnswer(at_limit);
  EXPECT_TRUE(parsed.RowsParsed);
  EXPECT_EQ(parsed.Caption, "CAPT");
  EXPECT_EQ(parsed.Rows.size(), 1u);

  // Dropping the first byte takes away one "-" of the padding and leaves 699 bytes, so the caption
  // and the call are unchanged and only the length decides.
  const RemainingTicketAnswer short_one = ParseRemainingTicketAnswer(at_limit.substr(1));
  EXPECT_FALSE(short_one.RowsParsed);
  EXPECT_EQ(short_one.Caption, "CAPT" + Gbk(",列车余票信息暂无"));
  EXPECT_TRUE(short_one.Rows.empty());
}

TEST(RemainingTicketAnswerTest, CutsLinksClosingParenthesisAndSetsTheTrainCode) {
  const std::string caption = Gbk("K101(北京-上海)") + "^/train/K101";
  const RemainingTicketAnswer parsed =
      ParseRemainingTicketAnswer(Answer(RowCall(caption, Gbk("北京") + "^/station/1") + ";" + RowCall("1461")));
  ASSERT_EQ(parsed.Rows.size(), 2u);
  const RemainingTicketRow& row = parsed.Rows[0];
  // The 17 cells of the call and the train code. The "^" cuts each link inside its own cell, so
  // the cells behind it keep their places.
  ASSERT_EQ(row.size(), 18u);
  EXPECT_EQ(row[0], "myused(7");
  EXPECT_EQ(row[1], "1");
  EXPECT_EQ(row[2], Gbk("K101(北京-上海)"));
  EXPECT_EQ(row[3], Gbk("北京"));
  EXPECT_EQ(row[16], "14");
  EXPECT_EQ(row[17], "K101");
  EXPECT_EQ(parsed.Rows[1][2], "1461");
  EXPECT_EQ(parsed.Rows[1][17], "");  // no "(" in the caption
}

// T1 has "//" in front of it just as T3 does, but it is the first call and is kept; only T3 is
// left out.
TEST(RemainingTicketAnswerTest, SkipsCommentedCallsExceptTheFirstCall) {
  const std::string calls = "//" + RowCall("T1") + ";" + RowCall("T2") + ";//" + RowCall("T3") + ";" +
                            RowCall("T4") + ";var x=1";
  const RemainingTicketAnswer parsed = ParseRemainingTicketAnswer(Answer(calls));
  ASSERT_EQ(parsed.Rows.size(), 3u);
  EXPECT_EQ(parsed.Rows[0][2], "T1");
  EXPECT_EQ(parsed.Rows[1][2], "T2");
  EXPECT_EQ(parsed.Rows[2][2], "T4");
}

TEST(RemainingTicketAnswerTest, AnswerWithoutCallsGivesNoRows) {
  const RemainingTicketAnswer parsed = ParseRemainingTicketAnswer(Answer("var nothing=0;"));
  // RowsParsed tells that the answer was long enough to be read, not that it held rows.
  EXPECT_TRUE(parsed.RowsParsed);
  EXPECT_TRUE(parsed.Rows.empty());
}

TEST(RemainingTicketAnswerTest, CompletesShortRowsAndKeepsLongOnes) {
  std::string long_call = RowCall("Z1(x)");
  // Goes between the closing quote and the ")", so the call ends in "14",0)" and has 18 cells
  // before the train code is added.
  long_call.insert(long_call.size() - 1, ",0");  // a trailing row index after the quoted text
  const std::string calls =
      "parent.mygrid.addRow(1,\"9,G7(a)\");parent.mygrid.addRow(\"2\");" + long_call;
  const RemainingTicketAnswer parsed = ParseRemainingTicketAnswer(Answer(calls));
  ASSERT_EQ(parsed.Rows.size(), 3u);
  // Three cells are filled up with empty ones, so that the train code still lands at index 17.
  EXPECT_EQ(parsed.Rows[0].size(), 18u);
  EXPECT_EQ(parsed.Rows[0][2], "G7(a)");  // its last cell lost the ")"
  EXPECT_EQ(parsed.Rows[0][3], "");
  EXPECT_EQ(parsed.Rows[0][17], "G7");
  EXPECT_EQ(parsed.Rows[1].size(), 18u);
  EXPECT_EQ(parsed.Rows[1][2], "");
  EXPECT_EQ(parsed.Rows[1][17], "");
  // The train code does not overwrite the extra cell: "Z1" takes index 17 and the "0" moves to 18.
  ASSERT_EQ(parsed.Rows[2].size(), 19u);
  EXPECT_EQ(parsed.Rows[2][16], "14");
  EXPECT_EQ(parsed.Rows[2][17], "Z1");
  EXPECT_EQ(parsed.Rows[2][18], "0");
}

TEST(RemainingTicketAnswerTest, KeepsChineseCharactersWhoseTrailByteLooksLikeMarkup) {
  // 盺 (B1 5E) ends in the byte of "^": the link cut is byte-wise and stops there, as the service's
  // pages never put such a character in a value.
  const std::string caption = "T5(\xB1\x5E)";
  const RemainingTicketAnswer parsed = ParseRemainingTicketAnswer(Answer(RowCall(caption)));
  ASSERT_EQ(parsed.Rows.size(), 1u);
  // The lead byte B1 is left alone at the end, and the ")" behind the caret byte goes with the
  // cut. The train code is unaffected because its "(" comes earlier.
  EXPECT_EQ(parsed.Rows[0][2], "T5(\xB1");
  EXPECT_EQ(parsed.Rows[0][17], "T5");
}

struct PieceCase {
  const char* name;
  std::string calls;
};

class InPlaceCutTest : public ::testing::TestWithParam<PieceCase> {};

// The parser cuts rows in place in one walk; every row must be what the plain replacements give.
TEST_P(InPlaceCutTest, GivesTheRowsOfTheStepByStepParse) {
  const std::string answer = Answer(GetParam().calls);
  const RemainingTicketAnswer parsed = ParseRemainingTicketAnswer(answer);
  EXPECT_EQ(parsed.Rows, step_by_step::Rows(answer));
  // Without this, a case in which both parsers find nothing would pass and compare no cell.
  EXPECT_FALSE(parsed.Rows.empty());

  std::vector<RemainingTicketRow> streamed;
  // The scan works on a text it may change, so it gets a copy and the answer stays as it was.
  std::string work = answer;
  ScanRemainingTicketAnswer(work, [&](RemainingTicketCells cells) { streamed.emplace_back(cells.begin(), cells.end()); });
  EXPECT_EQ(streamed, parsed.Rows);
}

// "myused(" has 7 bytes. With 56 bytes of "x" the comma is at offset 63 and its quote at 64, in
// the next word; with 55 the comma is at 62 and the blanks run across the border. A link of 150
// bytes covers at least one whole word that holds no separator. In CallAfterATrailByte, 0x70 is
// the "p" of "parent"; the literal is split behind it because the "a" that follows would be read
// as another hex digit.
INSTANTIATE_TEST_SUITE_P(
    Pieces, InPlaceCutTest,
    ::testing::Values(
        PieceCase{"QuoteAfterComma", "parent.mygrid.addRow(1,\"a,\"b\",\"c\")"},
        PieceCase{"TwoQuotesAfterComma", "parent.mygrid.addRow(1,\"\"a,\"\"b)"},
        PieceCase{"QuoteAfterBlank", "parent.mygrid.addRow(1, \"a , \"b)"},
        PieceCase{"EndsInCommaQuote", "parent.mygrid.addRow(1,\"a,\""},
        PieceCase{"EndsInBlanksAfterComma", "parent.mygrid.addRow(1,\"a,  \t"},
        PieceCase{"LastCellTrailingBlanks", "parent.mygrid.addRow(1,\"a, b) )  ;x"},
        PieceCase{"NoSeparator", "parent.mygrid.addRow  ;parent.mygrid.addRow)"},
        PieceCase{"LinksAndParentheses", "parent.mygrid.addRow(1,\"K1(a)^/x?a=1,b^c)\",d)e)^f)"},
        PieceCase{"EmptyCells", "parent.mygrid.addRow(,,,\"\",,\")"},
        PieceCase{"ManyCells", "parent.mygrid.addRow(1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21)"},
        PieceCase{"ScriptEndInsideACall", "parent.mygrid.add</script>Row(1,\"Z9(q)\");//parent.mygrid.add</script>Row(2)"},
        PieceCase{"CommentedMadeByTheFirstCut", "/</script>/parent.mygrid.addRow(1,\"A(b)\");parent.mygrid.addRow(3)"},
        PieceCase{"TrailBytesInCells", "parent.mygrid.addRow(1,\"\xB1\x5E(\xB1\x5E),\xB1\x5E^\xC4\x28)\")"},
        PieceCase{"CallAfterATrailByte", "\xB1parent.mygrid.addRow(1,\"T1(x)\");\xB1\x70" "arent.mygrid.addRow(2)"},
        PieceCase{"MyTextOfItsOwn", "var my,\"a\";parent.mygrid.addRow(1,\"K2(z)\")"},
        // The cut reads the separators 64 bytes at a time: the piece is "myused(" and this text.
        PieceCase{"CommaQuoteAcrossWords", "parent.mygrid.addRow(" + std::string(56, 'x') + ",\"b,c\")"},
        PieceCase{"BlanksAcrossWords", "parent.mygrid.addRow(" + std::string(55, 'x') + ",  \t  b, c)"},
        PieceCase{"LinkWordsBeforeItsSeparator",
                  "parent.mygrid.addRow(1,\"K1(a)^" + std::string(150, 'y') + ",b^" + std::string(70, 'z') + "\")"}),
    [](const auto& info) { return std::string(info.param.name); });

// Without a "(" the result is empty, not the whole caption; "(a)" is empty too, as nothing stands
// in front of the parenthesis.
TEST(TrainCodeTest, TakesTheCaptionUpToItsFirstParenthesis) {
  EXPECT_EQ(TrainCodeOfCaption("K1(a)(b)"), "K1");
  EXPECT_EQ(TrainCodeOfCaption("(a)"), "");
  EXPECT_EQ(TrainCodeOfCaption("K1"), "");
  EXPECT_EQ(TrainCodeOfCaption(""), "");
}

TEST(TrainCodeTest, TypedCodeTakesCapitalLettersOnly) {
  // Blanks and commas stay, so the typed text is not trimmed or split here. Only single-byte
  // letters are changed: the full-width "ｇ" is a two-byte character and comes back as it was.
  const std::pair<std::string, std::string> cases[] = {
      {"g1", "G1"},
      {"G1", "G1"},
      {"d5,g7", "D5,G7"},
      {" k 12 ", " K 12 "},
      {"", ""},
      // 乤 is 0x81 0x61 in GBK: its trail byte is no "a".
      {AnsiFromUtf8("乤g1"), AnsiFromUtf8("乤G1")},
      {AnsiFromUtf8("ｇ1"), AnsiFromUtf8("ｇ1")},
  };
  for (const auto& [typed, code] : cases) EXPECT_EQ(TypedTrainCode(typed), code) << Utf8FromAnsi(typed);
}

}  // namespace
}  // namespace morvane
