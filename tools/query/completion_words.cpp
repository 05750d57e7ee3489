#include "query/completion_words.h"

#include <set>
#include <string_view>

#include "queries/route_and_day.h"
#include "queries/station_pinyin.h"
#include "queries/ticket_facts.h"

namespace morvane::cli {

void WriteValueWords(CivilDate today, std::ostream& out) {
  // Keyed by the value names of the options' help, so that a new option of a known kind completes too.
  for (int day = 0; day < kQueryDayCount; ++day) out << "value YYYY-MM-DD " << IsoDate(AddDays(today, day)) << '\n';
  for (const char letter : std::string_view("GDCZTKO")) out << "value LETTERS " << letter << '\n';
  for (const SeatClass& seat : kSeatClasses) {
    out << "value CLASS,... " << seat.Key << "\nvalue CLASS,... " << seat.Caption << '\n';
  }
  std::set<std::string_view> pinyin_written;  // 台州 and 泰州 read alike
  for (const StationPinyin& station : StationPinyinTable()) {
    out << "value STATION " << station.Name << '\n';
    if (!station.Full.empty() && pinyin_written.insert(station.Full).second) {
      out << "value STATION " << station.Full << '\n';
    }
  }
}

}  // namespace morvane::cli
