#include "queries/province_table.h"

#include <gtest/gtest.h>

#include "web/text_primitives.h"

namespace morvane {
namespace {

struct RowCase {
  std::size_t Index;     // 0-based
  const char* Province;  // UTF-8
  const char* Cities;    // UTF-8
};

class ProvinceTableRowTest : public ::testing::TestWithParam<RowCase> {};

TEST_P(ProvinceTableRowTest, RowIsStoredExactly) {
  const std::vector<ProvinceRow>& table = ProvinceTable();
  ASSERT_LT(GetParam().Index, table.size());
  const ProvinceRow& row = table[GetParam().Index];
  EXPECT_EQ(row.Province, AnsiFromUtf8(GetParam().Province));
  EXPECT_EQ(row.Cities, AnsiFromUtf8(GetParam().Cities));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ProvinceTableRowTest,
    ::testing::Values(
        RowCase{0, "北京", "北京"}, RowCase{3, "重庆", "重庆"},
        // The blanks after some commas are part of the stored text.
        RowCase{4, "河北", "石家庄,唐山, 秦皇岛,邯郸, 邢台, 保定, 张家口, 承德, 廊坊,衡水,沧州"},
        RowCase{9, "黑龙江", "哈尔滨,齐齐哈尔,大兴安岭,双鸭山,伊春,牡丹江, 七台河, 黑河, 绥化,佳木斯,大庆"},
        RowCase{12, "安徽",
                "合肥,宿州,淮北,阜阳,亳州,蚌埠,淮南,滁州,芜湖,铜陵,安庆,黄山,六安,巢湖,池州,宣城"},
        RowCase{21, "海南", "海口,三亚市"},
        RowCase{30, "新疆",
                "乌鲁木齐,五家渠,喀什,阿克苏,吐鲁番,哈密,昌吉回族自治州,伊宁,塔城,阿勒泰,伊犁哈萨克自治州,"
                "博尔塔拉蒙古族自治州,巴音郭楞蒙古自治州"}));

TEST(ProvinceTableTest, HasThirtyOneConvertedRows) {
  const std::vector<ProvinceRow>& table = ProvinceTable();
  ASSERT_EQ(table.size(), 31u);
  for (const ProvinceRow& row : table) {
    // Every character converted: a lost character would come back as "?".
    EXPECT_EQ(row.Cities.find('?'), std::string::npos) << Utf8FromAnsi(row.Cities);
    EXPECT_FALSE(row.Province.empty());
    EXPECT_EQ(row.Province, TrimBlanks(row.Province));
  }
}

// The agency query takes the first row whose city list contains the city; that only finds the right
// province if no city is hidden in an earlier row's list.
TEST(ProvinceTableTest, EveryCityIsFoundInItsOwnRowFirst) {
  const std::vector<ProvinceRow>& table = ProvinceTable();
  for (std::size_t row = 0; row < table.size(); ++row) {
    for (const std::string& city : SplitText(table[row].Cities, ',')) {
      ASSERT_FALSE(city.empty()) << row;
      for (std::size_t earlier = 0; earlier < row; ++earlier) {
        EXPECT_EQ(PosOf(city, table[earlier].Cities), 0)
            << Utf8FromAnsi(city) << " of row " << row + 1 << " in row " << earlier + 1;
      }
    }
  }
}

}  // namespace
}  // namespace morvane
