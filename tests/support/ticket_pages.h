#pragma once

// Remaining-ticket pages made up for tests, in UTF-8 as a service sends them: a caption and one
// call per train, long enough to be parsed.

#include <string>
#include <string_view>
#include <vector>

namespace morvane::test {

// One train between 北京 and 上海; seats holds the nine seat cells in column order, comma-separated
// ("--,--,无,5,--,--,有,--,--").
inline std::string TrainRow(std::string_view code, std::string_view seats) {
  return std::string(code) + "(北京-上海),北京,上海,08:00,12:30,4:30," + std::string(seats);
}

inline std::string TicketPage(const std::vector<std::string>& rows) {
  std::string page = "<html>" + std::string(700, ' ') +
                     "<script>\nparent.document.getElementById(\"gridbox_caption\").innerHTML='北京至上海 "
                     "余票信息';\n      parent.mygrid.clearAll();\n";
  int id = 1;
  for (const std::string& row : rows) {
    page += "parent.mygrid.addRow(\"" + std::to_string(id++) + "," + row + "\");\n";
  }
  return page + "</script></html>";
}

}  // namespace morvane::test
