#include "queries/query_dates.h"

#include <chrono>
#include <ctime>

#include "web/text_primitives.h"

namespace morvane {
namespace {

std::chrono::year_month_day ToYmd(CivilDate date) {
  return std::chrono::year_month_day{std::chrono::year{date.Year},
                                     std::chrono::month{static_cast<unsigned>(date.Month)},
                                     std::chrono::day{static_cast<unsigned>(date.Day)}};
}

CivilDate FromYmd(std::chrono::year_month_day ymd) {
  return CivilDate{static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
                   static_cast<int>(static_cast<unsigned>(ymd.day()))};
}

std::string FourDigits(int value) {
  std::string digits = std::to_string(value);
  if (value >= 0 && digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
  return digits;
}

}  // namespace

CivilDate LocalToday() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return CivilDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

CivilDate AddDays(CivilDate date, int days) {
  const std::chrono::sys_days start{ToYmd(date)};
  return FromYmd(std::chrono::year_month_day{start + std::chrono::days{days}});
}

std::string FormatQueryDate(CivilDate date) {
  static const WorkText year_mark = AnsiFromUtf8("年");
  static const WorkText month_mark = AnsiFromUtf8("月");
  static const WorkText day_mark = AnsiFromUtf8("日");
  return FourDigits(date.Year) + year_mark + TwoDigits(date.Month) + month_mark + TwoDigits(date.Day) +
         day_mark;
}

std::vector<std::string> QueryDateItems(CivilDate today) {
  std::vector<std::string> items;
  items.reserve(kQueryDayCount);
  for (int offset = 0; offset < kQueryDayCount; ++offset) {
    items.push_back(FormatQueryDate(AddDays(today, offset)));
  }
  return items;
}

std::string TwoDigits(int value) {
  std::string digits = std::to_string(value);
  if (value >= 0 && digits.size() < 2) digits.insert(0, 1, '0');
  return digits;
}

}  // namespace morvane
