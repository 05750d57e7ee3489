/*
 * Checks the form body sent for a fare query and the way its answer is read. Station names are
 * encoded before the body is joined, and the train code has an encoder of its own. On the way
 * back, the answer is cut into thirteen cells or into nothing, and those cells are then put behind
 * a title as one row.
 */
#include "queries/fare_query.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/gbk.h"
#include "web/text_primitives.h"

namespace morvane {
namespace {

TEST(FareBodyTest, JoinsTheFieldsInOrder) {
  // The stations go in already encoded and must not be encoded again: a second pass would turn the
  // "%" of "%E5" into "%25".
  EXPECT_EQ(BuildFareBody("05", "09", EncodeQueryValue(Gbk("北京")), EncodeQueryValue(Gbk("上海")), "K101"),
            "condition=&nmonth2=05&nmonth2_new_value=TRUE&nday2=09&nday2_new_value=FALSE&startStation_ticketPrice="
            "%E5%8C%97%E4%BA%AC&startStation_ticketPrice_new_value=TRUE&arriveStation_ticketPrice=%E4%B8%8A%E6%B5%B7"
            "&arriveStation_ticketPrice_new_value=TRUE&trainCode=K101&trainCode_new_value=TRUE&rFlag=1&name_ckball="
            "value_ckball&tFlagDC=DC&tFlagZ=Z&tFlagT=T&tFlagK=K&tFlagPK=PK&tFlagPKE=PKE&tFlagLK=LK");
}

// The code comes from the service's answer: it must not add or change form fields.
TEST(FareBodyTest, TrainCodeCannotAddFormFields) {
  // "临" gives its two GBK bytes C1 D9, while a station name in the body is sent as UTF-8.
  const std::pair<std::string, std::string> cases[] = {
      {"K101", "K101"},
      {"G7-1.a_~", "G7-1.a_~"},
      {"K1&rFlag=2", "K1%26rFlag%3D2"},
      {"K 1+%", "K%201%2B%25"},
      {Gbk("临1"), "%C1%D91"},
      {"", ""},
  };
  for (const auto& [code, encoded] : cases) EXPECT_EQ(EncodeTrainCode(code), encoded) << code;
}

struct FareCase {
  const char* name;
  std::string answer;
  std::optional<std::vector<std::string>> cells;  // cells 0 to 12, or nothing
};

class FareAnswerTest : public ::testing::TestWithParam<FareCase> {};

TEST_P(FareAnswerTest, CutsThirteenCells) { EXPECT_EQ(ParseFareAnswer(GetParam().answer), GetParam().cells); }

// The split comes before the quotes are replaced: the quote in front of "a" gives the cell ",a"
// and adds no cell. With "addRow(1" as cell 0, the thirteenth cell is "l" and "m" is dropped.
// NoCommentKeepsNothing has thirteen cells too, but no "<!" for the cut to end at.
INSTANTIATE_TEST_SUITE_P(
    Answers, FareAnswerTest,
    ::testing::Values(
        FareCase{"WorkedExample",
                 "xx addRow(1,\"a,b,c,d,e,f,g,h,i,j,k,l,m\",1);<!-- end -->",
                 std::vector<std::string>{"addRow(1", ",a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"}},
        FareCase{"LinkCutAtItsCaret", "addRow(1,2^x,b^z,12^34,d,e,f,g,h,i,j,k,l<!",
                 std::vector<std::string>{"addRow(1", "2", "b", "12", "d", "e", "f", "g", "h", "i", "j", "k", "l"}},
        FareCase{"WithoutAddRowFromTheStart", "0,1,2,3,4,5,6,7,8,9,10,11,12<!x",
                 std::vector<std::string>{"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}},
        FareCase{"QuotesBecomeCommasInACell", "addRow(1,2,3,\"a\"b,4,5,6,7,8,9,10,11,12<!",
                 std::vector<std::string>{"addRow(1", "2", "3", ",a,b", "4", "5", "6", "7", "8", "9", "10", "11", "12"}},
        // Fewer than 13 cells: nothing is read past the cells that exist.
        FareCase{"TwelveCells", "addRow(1,2,3,4,5,6,7,8,9,10,11,12<!", std::nullopt},
        // The cut starts at the first "addRow", so a "<!" only in front of it keeps nothing.
        FareCase{"CommentOnlyBeforeAddRow", "0,1,2,3,4,5,6,7,8,9,10,11,12<!x,addRow(1,2", std::nullopt},
        FareCase{"NoCommentKeepsNothing", "addRow(1,2,3,4,5,6,7,8,9,10,11,12,13", std::nullopt},
        FareCase{"Empty", "", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FareAnswerTest, HugeTailIsIgnored) {
  // Fourteen cells stand in front of the "<!" and about a million commas behind it; neither the
  // fourteenth cell nor the tail may show in the result.
  std::string answer = "addRow(1,2,3,4,5,6,7,8,9,10,11,12,13,14<!--";
  answer.append(1 << 20, ',');
  const auto cells = ParseFareAnswer(answer);
  ASSERT_TRUE(cells.has_value());
  EXPECT_EQ(cells->size(), kFareCellCount);
}

TEST(FareRowTest, TitleCellsThreeToTwelveAndNoSeatRepeatingHardSeat) {
  const auto cells = ParseFareAnswer("xx addRow(1,\"a,b,c,d,e,f,g,h,i,j,k,l,m\",1);<!-- end -->");
  ASSERT_TRUE(cells.has_value());
  // "e" is cell 5: it stands at index 3 and again at index 11, before the empty last entry.
  EXPECT_EQ(FareRowOf("K101(A-B)", *cells),
            (TStringArray{"K101(A-B)", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "e", ""}));
}

}  // namespace
}  // namespace morvane
