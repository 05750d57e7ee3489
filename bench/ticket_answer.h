#pragma once

// A generated remaining-ticket answer for the benchmarks, in UTF-8 as the service sends it.

#include <string>

namespace morvane::bench {

// A UTF-8 answer of about target_bytes, shaped like the service's pages: about 5,000 trains a MiB.
inline std::string MakeTicketAnswer(std::size_t target_bytes) {
  std::string answer =
      "<html><body><div id=\"caption\"></div><script>document.getElementById('caption').innerHTML="
      "'北京 到 上海 余票信息';      parent.mygrid.clearAll();\n";
  static const char* kClasses[] = {"G", "D", "Z", "T", "K", ""};
  for (int row = 1; answer.size() < target_bytes; ++row) {
    const std::string code = std::string(kClasses[row % 6]) + std::to_string(100 + row % 9000);
    if (row % 17 == 0) answer += "//";
    answer += "parent.mygrid.addRow(" + std::to_string(row) + ",\"" + std::to_string(row) + "," + code +
              "(北京-上海)^/TrainQuery/trainInfo.jsp?trainCode=" + code +
              "&date=2026-12-20,北京^/TrainQuery/station.jsp?name=bj,上海,0" + std::to_string(row % 10) + ":15,1" +
              std::to_string(row % 10) + ":40,10:25,有,--,12,无,--,有,23,--,无\",0);\n";
  }
  answer += "</script></body></html>";
  return answer;
}

}  // namespace morvane::bench
