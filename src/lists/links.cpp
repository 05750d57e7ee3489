/*
 * Builds the link addresses, the hint and the usage note by joining the arguments with fixed text
 * and a few shared constants. UsageNoteText takes the command keys and the demo service's address
 * from those constants, so the note follows them when they change. ServiceShown words a service
 * address for the note's fifth item.
 */
#include "lists/links.h"

#include "lists/day_cells.h"
#include "queries/query_dates.h"
#include "queries/ticket_service.h"
#include "web/text_primitives.h"

namespace morvane {

std::string MapSearchAddress(std::string_view base, std::string_view path_and_key, std::string_view address) {
  std::string target(base);
  target += path_and_key;
  // Only the address is encoded; base and path_and_key go in as they are, so they have to be in
  // URL form already and meet without a doubled or missing slash.
  target += EncodeQueryValue(address);
  return target;
}

std::string UnsetLinkHint(std::string_view settings_file, std::string_view key, std::string_view example) {
  std::string hint = "未设置网址：请在 services.ini 的 [services] 一节中设置 ";
  hint += key;
  hint += "\n文件：";
  hint += settings_file;
  hint += "\n例如：";
  hint += key;
  hint += '=';
  hint += example;
  return hint;
}

namespace {

// An address as the note shows it after a word (a blank between Chinese and Latin text), the demo
// service by what it is.
std::string ServiceShown(std::string_view address) {
  // The match is exact, so the same service written another way is shown as an address. The demo
  // wording needs no leading blank, being Chinese like the words before it.
  if (address == kDefaultServiceBase) return "本机的演示服务";
  std::string shown = " ";
  shown += address;
  return shown;
}

}  // namespace

std::string UsageNoteText(const UsageNoteServices& services) {
  std::string note = "1、本软件需要连上互联网使用\r\n\r\n2、所有数据来源于互联网\r\n\r\n3、余票、票价及代售点数据来源于 ";
  note += services.CustomerServiceHost;
  note += "\r\n\r\n4、列车时刻查询数据来源于 ";
  note += services.TimetableHost;
  note += "\r\n\r\n5、查询的数据取自程序当前目录下 services.ini 中 TicketServiceBase 和 TimetableServiceBase "
          "所设的服务，未设置时为本机的演示服务 morvane-demo-service（";
  note += kDefaultServiceBase;
  note += "，数据为模拟）。";
  if (services.TicketService == services.TimetableService) {
    note += "现在为";
    note += ServiceShown(services.TicketService);
  } else {
    note += "现在余票、票价及代售点为";
    note += ServiceShown(services.TicketService);
    note += "，列车时刻为";
    note += ServiceShown(services.TimetableService);
  }
  note += "\r\n\r\n6、发站、到站框可输入站名、全拼（如 beijing 或 bei jing）或首字母（如 bj），"
          "再从弹出的列表中选择车站";
  note += "\r\n\r\n7、单击余票或代售点列表的列标题按该列排序，再次单击反向排序，第三次单击恢复原来的顺序";
  note += "\r\n\r\n8、有票提醒：在余票列表或车次分析中选中车次，单击右键选择“有票提醒”（";
  note += kWatchKey;
  // The 60 and 14 days are written out in the text and follow no constant; the opening time after
  // them comes from SaleOpens, where 480 means eight in the morning.
  note += "），选定席别后程序定时查询，有票时在桌面提醒；菜单栏的“有票提醒”列出所有提醒，可暂停、继续或删除。"
          "乘车日期也可选尚未开售的日期（提前 60 天以内）：提醒显示“未开售”，到起售时间自动开始查询，起售时间为乘车日期前 14 天的 ";
  note += HoursAndMinutes(services.SaleOpens);
  note += "（services.ini 中的 SaleOpens，各车站实际起售时间可能不同）";
  note += "\r\n\r\n9、余票列表和车次分析中的快捷键：查询票价 ";
  note += kFaresKey;
  note += "，列车时刻查询 ";
  note += kTimetableKey;
  note += "，有票提醒 ";
  note += kWatchKey;
  note += "；列表中 Ctrl+C 复制所选的行";
  note += "\r\n\r\n10、车票紧张时：菜单栏的“多日余票”（";
  note += kDayCellsKey;
  note += "）查询可售的每一天，单击某天即显示该天的余票；右键菜单的“查找更长区间”查询同一车次包含所选区间的更长区间"
          "（买长乘短）；菜单栏的“换乘方案”查找经一站换乘的方案，换乘至少 ";
  note += std::to_string(services.MinimumChangeMinutes);
  note += " 分钟（services.ini 中的 MinimumChangeMinutes）。要查询多次时状态栏显示进度，按 Esc 取消";
  return note;
}

}  // namespace morvane
