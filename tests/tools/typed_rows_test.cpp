#include "query/typed_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/gbk.h"

namespace morvane::cli {
namespace {

// The direct writer of a train must say exactly what the typed object says, whatever the cells
// hold: controls, quotes, bytes that are no GBK, texts that read as no value.
TEST(TypedRowsTest, TheDirectTicketWriterWritesTheTypedObject) {
  const std::string hostile = std::string("a\"b\\c\x1B[2J\x07\t\n\r\b\f\x7F", 16) + Gbk("北京");
  const std::vector<std::vector<std::string>> rows = {
      {"1", "", Gbk("G1(北京南-上海虹桥)"), Gbk("北京南"), Gbk("上海虹桥"), "08:00", "12:30", "4:30", "--", "--", "--",
       "--", "--", "3", Gbk("有"), "--", "--", "G1"},
      {"2", "", Gbk("3934(北京-)"), "", "", "03:09", "08:59", "29:50", Gbk("无"), "0", "12", "--", "--", "--", "--",
       "--", "999999999", "3934"},
      {"3", "", Gbk("无车次"), hostile, hostile, "--", "", "99:99", hostile, "\x81", "\xFF\xA1", "-1", "1e3", "",
       Gbk("候补"), "*", "007", ""},
      {"4", "", hostile + "(" + hostile + "-" + hostile + ")", "\xD6\xD0\x81", "", "23:00", "01:00", "26:00", "", "", "",
       "", "", "", "", "", "", hostile},
  };
  for (const auto& row : rows) {
    const std::vector<std::string_view> cells(row.begin(), row.end());
    std::string typed;
    const TicketRow ticket = TicketRowOf(cells);
    AppendJson(typed, TicketJson(ticket));
    std::string direct;
    std::string scratch;
    AppendTicketJson(direct, ticket, scratch);
    EXPECT_EQ(direct, typed) << row[2];
  }
}

}  // namespace
}  // namespace morvane::cli
