/*
 * Converts watches to and from the single-line values kept in the watch section of the ini text.
 * Writing escapes the free-text fields and joins everything with "|"; reading splits on the
 * separators first and unescapes afterwards, so an escaped separator is never taken for a real
 * one. Reading is strict: one bad field rejects the whole watch, and ReadStoredWatches then lists
 * its key in Dropped while the others still load.
 */
#include "watch/watch_settings.h"

#include <charconv>

#include "queries/ticket_facts.h"
#include "settings/settings_file.h"
#include "web/text_primitives.h"

namespace morvane {

namespace {

// The comma is escaped too, because it separates train codes within their field. Working byte by
// byte also covers a double-byte character whose second byte is 0x7C, the code of "|": it becomes
// "%7C", so splitting cannot cut the character in half.
std::string Escaped(std::string_view field) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : field) {
    // Where char is signed, bytes from 0x80 up would be negative and pass the test for being below
    // 0x20.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '%' || c == '|' || c == ',' || byte < 0x20 || byte == 0x7F) {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    } else {
      out += c;
    }
  }
  return out;
}

std::optional<std::string> Unescaped(std::string_view field) {
  std::string out;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '%') {
      out += field[i];
      continue;
    }
    unsigned value = 0;
    // Both digits must be present: in "%7C" the index i + 2 is 2 and the size 3, while "%7" stops
    // here.
    if (i + 2 >= field.size()) return std::nullopt;
    const auto [end, error] = std::from_chars(field.data() + i + 1, field.data() + i + 3, value, 16);
    // Parsing must use up both characters, so "%4G", which ends after the 4, is refused.
    if (error != std::errc() || end != field.data() + i + 3) return std::nullopt;
    out += static_cast<char>(value);
    i += 2;
  }
  return out;
}

// Always gives at least one part: empty text yields one empty part, and a trailing separator adds
// an empty last one. The parts are views, so the text must outlive them.
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t at = text.find(separator); at != std::string_view::npos; at = text.find(separator, start)) {
    parts.push_back(text.substr(start, at - start));
    start = at + 1;
  }
  parts.push_back(text.substr(start));
  return parts;
}

// The whole text must be a number that fits an int. Leading zeros are fine, so "07" reads as 7,
// but blanks and a plus sign are refused.
std::optional<int> Number(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

}  // namespace

std::string StoredWatchValue(const StoredWatch& stored) {
  const WatchDefinition& watch = stored.Watch;
  std::string trains;
  for (const std::string& train : watch.Trains) {
    if (!trains.empty()) trains += ',';
    trains += Escaped(train);
  }
  std::string classes;
  for (const std::size_t seat_class : watch.SeatClasses) {
    if (!classes.empty()) classes += ',';
    // Classes are stored by key, not by place, so a saved value does not depend on the order of
    // kSeatClasses.
    classes += kSeatClasses[seat_class].Key;
  }
  std::string value = std::to_string(watch.Date.Year);
  value.append("-").append(TwoDigits(watch.Date.Month)).append("-").append(TwoDigits(watch.Date.Day));
  value.append("|").append(Escaped(watch.From)).append("|").append(Escaped(watch.To));
  value.append("|").append(trains).append("|").append(classes);
  value.append("|").append(std::to_string(watch.MinimumSeats)).append("|").append(stored.Paused ? "paused" : "active");
  return value;
}

std::optional<StoredWatch> StoredWatchOfValue(std::string_view value) {
  const auto fields = Split(value, '|');
  if (fields.size() != 7) return std::nullopt;
  StoredWatch stored;
  WatchDefinition& watch = stored.Watch;
  const auto date = Split(fields[0], '-');
  if (date.size() != 3) return std::nullopt;
  const auto year = Number(date[0]);
  const auto month = Number(date[1]);
  const auto day = Number(date[2]);
  if (!year || !month || !day || *month < 1 || *month > 12 || *day < 1 || *day > 31) return std::nullopt;
  watch.Date = {*year, *month, *day};
  // 31 February and the like: the day after the day before is another day.
  if (AddDays(AddDays(watch.Date, -1), 1) != watch.Date) return std::nullopt;
  const auto from = Unescaped(fields[1]);
  const auto to = Unescaped(fields[2]);
  if (!from || !to || from->empty() || to->empty()) return std::nullopt;
  watch.From = *from;
  watch.To = *to;
  // An empty field means every train. It needs this test because Split would return one empty
  // code, which the loop rejects.
  if (!fields[3].empty()) {
    for (const std::string_view train : Split(fields[3], ',')) {
      const auto code = Unescaped(train);
      if (!code || code->empty()) return std::nullopt;
      watch.Trains.push_back(*code);
    }
  }
  if (!fields[4].empty()) {
    for (const std::string_view key : Split(fields[4], ',')) {
      const auto seat_class = SeatClassNamed(key);
      // An unknown class rejects the watch instead of being skipped: if it were the only one, the
      // list would end up empty and the watch would cover every class.
      if (!seat_class) return std::nullopt;
      watch.SeatClasses.push_back(*seat_class);
    }
  }
  const auto minimum = Number(fields[5]);
  if (!minimum || *minimum < 1) return std::nullopt;
  watch.MinimumSeats = *minimum;
  if (fields[6] != "active" && fields[6] != "paused") return std::nullopt;
  stored.Paused = fields[6] == "paused";
  return stored;
}

StoredWatches ReadStoredWatches(std::string_view ini_text) {
  StoredWatches read;
  for (IniLine& line : IniSectionLines(ini_text, kWatchSection)) {
    std::optional<StoredWatch> stored;
    // A line without a value leaves stored empty and so ends up in Dropped, like one that fails to
    // parse.
    if (line.Value) stored = StoredWatchOfValue(*line.Value);
    if (stored) {
      read.Watches.push_back(std::move(*stored));
    } else {
      read.Dropped.push_back(std::move(line.Key));
    }
  }
  return read;
}

std::string WithStoredWatches(std::string_view ini_text, const std::vector<StoredWatch>& watches) {
  std::vector<std::pair<std::string, std::string>> entries;
  entries.reserve(watches.size());
  for (std::size_t i = 0; i < watches.size(); ++i) {
    // Keys are numbered afresh from 1 on each write, so a key is no lasting identity: once the
    // first watch is removed, the former "watch2" is written as "watch1".
    entries.emplace_back("watch" + std::to_string(i + 1), StoredWatchValue(watches[i]));
  }
  return WithIniSection(ini_text, kWatchSection, entries);
}

}  // namespace morvane
