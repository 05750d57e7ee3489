/*
 * Works out the calendar day in China for an instant, and steps and formats such days for queries.
 * An instant gets its UTC offset from the system's zone file, else from ICU, else from a fixed
 * eight hours, and is then cut down to a day. The zone file and the ICU zone are loaded on first
 * use and kept for the life of the process, so a later change of TZDIR has no effect. Day
 * arithmetic goes through chrono's day count, and the list of query days is built from it.
 */
#include "queries/query_dates.h"

#include <unicode/timezone.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>

#include "queries/zone_file.h"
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

// Pads years 0 to 999, so 987 gives "0987"; longer and negative values stay as they are.
std::string FourDigits(int value) {
  std::string digits = std::to_string(value);
  if (value >= 0 && digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
  return digits;
}

}  // namespace

namespace {

// China's zone file of the system's tz database, read once; empty where there is none.
const std::string& ChinaZoneFile() {
  static const std::string file = [] {
    const char* directory = std::getenv("TZDIR");
    const std::string path = std::string(directory != nullptr && *directory != '\0' ? directory : "/usr/share/zoneinfo") +
                             "/Asia/Shanghai";
    std::ifstream in(path, std::ios::binary);
    std::string bytes;
    // A zone file is a few kilobytes; a larger one is not one.
    constexpr std::size_t kMostBytes = 1 << 16;
    // One byte more than the limit is asked for, so that a file of exactly 65536 bytes can be told
    // from a larger one.
    bytes.resize(kMostBytes + 1);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A file that could not be opened or read counts 0 bytes and an oversized one 65537; both
    // leave the string empty.
    bytes.resize(in.gcount() > 0 && static_cast<std::size_t>(in.gcount()) <= kMostBytes ? static_cast<std::size_t>(in.gcount()) : 0);
    return bytes;
  }();
  return file;
}

std::optional<std::chrono::minutes> IcuChinaUtcOffset(std::chrono::system_clock::time_point instant) {
  // Const use of a time zone is thread-safe in ICU; the zone is read from ICU's data once.
  static const std::unique_ptr<const icu::TimeZone> china = [] {
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone("Asia/Shanghai"));
    // ICU answers an id it lacks with its unknown zone, not null. That zone behaves as GMT, so
    // keeping it would give an offset of 0 instead of falling through to the fixed one.
    if (zone && *zone == icu::TimeZone::getUnknown()) zone.reset();
    return zone;
  }();
  if (!china) return std::nullopt;
  const auto since_epoch = std::chrono::duration_cast<std::chrono::milliseconds>(instant.time_since_epoch());
  int32_t raw = 0;
  int32_t summer = 0;
  UErrorCode status = U_ZERO_ERROR;
  // The false says that the time passed is UTC, not local wall time. The offset comes in two
  // parts, in milliseconds: 28,800,000 raw and 0 summer make 480 minutes.
  china->getOffset(static_cast<UDate>(since_epoch.count()), false, raw, summer, status);
  if (U_FAILURE(status)) return std::nullopt;
  return std::chrono::duration_cast<std::chrono::minutes>(std::chrono::milliseconds{raw + summer});
}

}  // namespace

std::chrono::minutes ChinaUtcOffset(std::chrono::system_clock::time_point instant) {
  // The system's zone file first: ICU's zone data brings a megabyte of its calendar code along.
  const auto seconds = std::chrono::floor<std::chrono::seconds>(instant).time_since_epoch().count();
  if (const auto offset = ZoneFileOffsetAt(ChinaZoneFile(), seconds)) {
    return std::chrono::duration_cast<std::chrono::minutes>(*offset);
  }
  // China has kept UTC+8 without summer time since 1991; that stands in should ICU lack the zone.
  constexpr std::chrono::minutes kSince1991{8 * 60};
  return IcuChinaUtcOffset(instant).value_or(kSince1991);
}

CivilDate ChinaDateAt(std::chrono::system_clock::time_point instant) {
  // The offset is added before the cut to whole days: 16:30 UTC on 1 May plus 480 minutes is 00:30
  // on 2 May, so the day is the 2nd. Floor rounds down for instants before 1970 too, where a plain
  // cast would round towards zero.
  const auto in_china = std::chrono::floor<std::chrono::minutes>(instant) + ChinaUtcOffset(instant);
  return FromYmd(std::chrono::year_month_day{std::chrono::floor<std::chrono::days>(in_china)});
}

CivilDate ChinaToday() { return ChinaDateAt(std::chrono::system_clock::now()); }

CivilDate AddDays(CivilDate date, int days) {
  // Counting in days carries over month ends and leap years: 28 February 2024 plus 2 is 1 March. A
  // negative number goes back.
  const std::chrono::sys_days start{ToYmd(date)};
  return FromYmd(std::chrono::year_month_day{start + std::chrono::days{days}});
}

std::string FormatQueryDate(CivilDate date) {
  // The marks are converted from UTF-8 to working text once, on the first call, and reused after
  // that.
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
  // Only 0 to 9 get a zero in front; 123 keeps its three digits, which spans with long hours rely
  // on.
  if (value >= 0 && digits.size() < 2) digits.insert(0, 1, '0');
  return digits;
}

// Hours do not wrap at 24: 1505 minutes gives "25:05".
std::string HoursAndMinutes(int minutes) { return TwoDigits(minutes / 60) + ":" + TwoDigits(minutes % 60); }

}  // namespace morvane
