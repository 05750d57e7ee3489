#pragma once

// A generated remaining-ticket answer for the benchmarks, in UTF-8 as the service sends it.

#include <string>

namespace morvane::bench {

// The answer's head, up to its first row call.
inline std::string TicketAnswerHead() {
  return "<html><body><div id=\"caption\"></div><script>document.getElementById('caption').innerHTML="
         "'北京 到 上海 余票信息';      parent.mygrid.clearAll();\n";
}

inline constexpr const char* kTicketAnswerTail = "</script></body></html>";

// One train's call, with every train class and departures and arrivals spread over the day, so
// that every branch of the analysis tree gets trains.
inline void AppendTicketRow(std::string& answer, int row) {
  static const char* kClasses[] = {"G", "D", "Z", "T", "K", ""};
  const std::string code = std::string(kClasses[row % 6]) + std::to_string(100 + row % 9000);
  const std::string hour = std::to_string(10 + row % 14);
  const std::string arrival_hour = std::to_string(10 + (row * 7) % 14);
  answer += "parent.mygrid.addRow(" + std::to_string(row) + ",\"" + std::to_string(row) + "," + code +
            "(北京-上海)^/TrainQuery/trainInfo.jsp?trainCode=" + code +
            "&date=2026-12-20,北京^/TrainQuery/station.jsp?name=bj,上海," + hour + ":15," + arrival_hour +
            ":40,10:25,有,--,12,无,--,有,23,--,无\",0);\n";
}

// A UTF-8 answer of about target_bytes, shaped like the service's pages: about 5,000 trains a MiB,
// every 17th call commented out.
inline std::string MakeTicketAnswer(std::size_t target_bytes) {
  std::string answer = TicketAnswerHead();
  for (int row = 1; answer.size() < target_bytes; ++row) {
    if (row % 17 == 0) answer += "//";
    AppendTicketRow(answer, row);
  }
  answer += kTicketAnswerTail;
  return answer;
}

// An answer of exactly this many trains.
inline std::string MakeTicketAnswerOfTrains(int trains) {
  std::string answer = TicketAnswerHead();
  for (int row = 1; row <= trains; ++row) AppendTicketRow(answer, row);
  answer += kTicketAnswerTail;
  return answer;
}

// An answer of exactly this many short trains (about 100 bytes a call): the densest rows a service
// can send, so the per-row cost of the window shows most.
inline std::string MakeShortTicketAnswerOfTrains(int trains) {
  static const char* kClasses[] = {"G", "D", "Z", "T", "K", ""};
  std::string answer = TicketAnswerHead();
  for (int row = 1; row <= trains; ++row) {
    const std::string code = std::string(kClasses[row % 6]) + std::to_string(100 + row % 9000);
    answer += "parent.mygrid.addRow(" + std::to_string(row) + ",\"" + std::to_string(row) + "," + code +
              "(北京-上海)^/t,北京,上海," + std::to_string(10 + row % 14) + ":15," +
              std::to_string(10 + (row * 7) % 14) + ":40,10:25,有,--,12,无,--,有,23,--,无\",0);\n";
  }
  answer += kTicketAnswerTail;
  return answer;
}

}  // namespace morvane::bench
