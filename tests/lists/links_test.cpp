/*
 * Checks the text of map search addresses and of the usage note, both built from the hosts passed
 * in.
 */
#include "lists/links.h"

#include <gtest/gtest.h>

#include "web/text_primitives.h"

namespace morvane {
namespace {

// Letters and digits are encoded too, R as %52; working text is turned into UTF-8 first, so 北
// gives three bytes.
TEST(MapSearchTest, EveryByteOfTheAddressIsEncoded) {
  EXPECT_EQ(MapSearchAddress("https://www.google.com", "/maps?q=", "Road1"), "https://www.google.com/maps?q=%52%6F%61%64%31");
  EXPECT_EQ(MapSearchAddress("https://map.baidu.com", "/m?word=", AnsiFromUtf8("北京路")),
            "https://map.baidu.com/m?word=%E5%8C%97%E4%BA%AC%E8%B7%AF");
  EXPECT_EQ(MapSearchAddress("https://www.google.com", "/maps?q=", ""), "https://www.google.com/maps?q=");
}

TEST(UsageNoteTest, SevenLinesNamingBothHosts) {
  EXPECT_EQ(UsageNoteText("www.12306.cn", "127.0.0.1"),
            "1、本软件需要连上互联网使用\r\n\r\n2、所有数据来源于互联网\r\n\r\n3、余票、票价及代售点数据来源于 www.12306.cn"
            "\r\n\r\n4、列车时刻查询数据来源于 127.0.0.1");
}

}  // namespace
}  // namespace morvane
