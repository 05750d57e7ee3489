/*
 * Checks the texts built around links and services: the address of a map search, the hint for a
 * link that is not set, and the usage note. The note is one string with CR LF breaks, so its tests
 * cut it into lines with NoteLines and look at them by index. Numbered lines stand at even indexes
 * with empty ones between, which puts numbered line n at 2 * (n - 1).
 */
#include "lists/links.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "queries/ticket_service.h"
#include "web/text_primitives.h"

namespace morvane {
namespace {

TEST(MapSearchTest, EveryByteOfTheAddressIsEncoded) {
  // Letters and digits, which an address could carry as they are, are encoded too: "R" is 0x52 and
  // becomes %52.
  EXPECT_EQ(MapSearchAddress("https://www.google.com", "/maps?q=", "Road1"), "https://www.google.com/maps?q=%52%6F%61%64%31");
  // The text goes in as AnsiFromUtf8 gives it, but the address carries UTF-8: three characters
  // make nine encoded bytes, 北 being E5 8C 97.
  EXPECT_EQ(MapSearchAddress("https://map.baidu.com", "/m?word=", AnsiFromUtf8("北京路")),
            "https://map.baidu.com/m?word=%E5%8C%97%E4%BA%AC%E8%B7%AF");
  EXPECT_EQ(MapSearchAddress("https://www.google.com", "/maps?q=", ""), "https://www.google.com/maps?q=");
}

TEST(UnsetLinkHintTest, NamesTheFileTheSectionAndTheKey) {
  // The first line names the file without its folder, and the full path follows on a line of its
  // own.
  EXPECT_EQ(UnsetLinkHint("/home/u/services.ini", "TrainNetBase", "https://www.example.cn"),
            "未设置网址：请在 services.ini 的 [services] 一节中设置 TrainNetBase\n文件：/home/u/services.ini\n"
            "例如：TrainNetBase=https://www.example.cn");
}

// The note's lines, split at CR LF.
std::vector<std::string> NoteLines(const std::string& note) {
  std::vector<std::string> lines;
  for (std::size_t at = 0;;) {
    const std::size_t end = note.find("\r\n", at);
    // At the last line end is npos, and substr cuts the huge length down to what is left. The
    // piece is stored before the return, so an empty note still gives one line.
    lines.push_back(note.substr(at, end - at));
    if (end == std::string::npos) return lines;
    at = end + 2;
  }
}

TEST(UsageNoteTest, KeepsTheFourSiteLinesAndAddsWhereTheDataComeFromAndHowToUseTheWindow) {
  const std::string note = UsageNoteText({"www.12306.cn", "127.0.0.1", kDefaultServiceBase, kDefaultServiceBase});
  EXPECT_TRUE(note.starts_with("1、本软件需要连上互联网使用\r\n\r\n2、所有数据来源于互联网\r\n\r\n"
                               "3、余票、票价及代售点数据来源于 www.12306.cn\r\n\r\n4、列车时刻查询数据来源于 127.0.0.1\r\n"))
      << note;
  const std::vector<std::string> lines = NoteLines(note);
  ASSERT_EQ(lines.size(), 19u);  // ten numbered lines with an empty line between each two
  EXPECT_NE(lines[14].find("起售时间为乘车日期前 14 天的 08:00（services.ini 中的 SaleOpens"), std::string::npos) << lines[14];
  // The fifth value is the opening time in minutes after midnight: 15 * 60 + 30 = 930 is 15:30.
  // The note above leaves it out and gets 08:00.
  UsageNoteServices later{"www.12306.cn", "127.0.0.1", kDefaultServiceBase, kDefaultServiceBase, 15 * 60 + 30};
  EXPECT_NE(NoteLines(UsageNoteText(later))[14].find("前 14 天的 15:30"), std::string::npos);
  for (std::size_t line = 0; line < lines.size(); ++line) {
    if (line % 2 == 1) {
      EXPECT_EQ(lines[line], "") << line;
    } else {
      EXPECT_TRUE(lines[line].starts_with(std::to_string(line / 2 + 1) + "、")) << lines[line];
    }
  }
  // Each entry is a line's index and the words it must contain, in whatever order; index 8 is the
  // fifth numbered line.
  const std::pair<std::size_t, std::vector<const char*>> named[] = {
      {8, {"services.ini", "TicketServiceBase", "TimetableServiceBase", "演示服务", "http://127.0.0.1:18080"}},
      {10, {"拼", "beijing", "bj"}},
      {12, {"列标题", "排序", "反向"}},
      {14, {"有票提醒", "Ctrl+R"}},
      {16, {"Ctrl+F", "Ctrl+T", "Ctrl+R"}},
      {18, {"多日余票", "Ctrl+D", "查找更长区间", "换乘方案", "换乘至少 20 分钟", "MinimumChangeMinutes", "Esc"}},
  };
  for (const auto& [line, words] : named) {
    for (const char* word : words) EXPECT_NE(lines[line].find(word), std::string::npos) << line << ": " << word;
  }
}

// The services asked now, the demo service by what it is.
TEST(UsageNoteTest, NamesTheServicesAskedNow) {
  // Two equal addresses are told once for all the data; different ones are told apart by what each
  // serves.
  const std::pair<UsageNoteServices, const char*> cases[] = {
      {{"h", "h", kDefaultServiceBase, kDefaultServiceBase}, "。现在为本机的演示服务"},
      {{"h", "h", "http://tickets.example:8080", "http://tickets.example:8080"}, "。现在为 http://tickets.example:8080"},
      {{"h", "h", "http://tickets.example:8080", kDefaultServiceBase},
       "。现在余票、票价及代售点为 http://tickets.example:8080，列车时刻为本机的演示服务"},
  };
  for (const auto& [services, now] : cases) {
    const std::string line = NoteLines(UsageNoteText(services))[8];
    // Only the end is compared, as the current services close the line after its fixed text.
    EXPECT_TRUE(line.ends_with(now)) << line;
  }
}

}  // namespace
}  // namespace morvane
