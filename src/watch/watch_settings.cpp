#include "watch/watch_settings.h"

#include <charconv>

#include "queries/ticket_facts.h"
#include "web/ascii_case.h"
#include "web/text_primitives.h"

namespace morvane {

namespace {

std::string Escaped(std::string_view field) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : field) {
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
    if (i + 2 >= field.size()) return std::nullopt;
    const auto [end, error] = std::from_chars(field.data() + i + 1, field.data() + i + 3, value, 16);
    if (error != std::errc() || end != field.data() + i + 3) return std::nullopt;
    out += static_cast<char>(value);
    i += 2;
  }
  return out;
}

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

std::optional<int> Number(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

std::string_view Trimmed(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  return line;
}

// "[name]" with blanks around it, compared without ASCII case.
bool IsSectionLine(std::string_view line, std::string_view* name) {
  line = Trimmed(line);
  if (line.size() < 2 || line.front() != '[' || line.back() != ']') return false;
  if (name) *name = Trimmed(line.substr(1, line.size() - 2));
  return true;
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
  bool inside = false;
  for (std::string_view line : Split(ini_text, '\n')) {
    std::string_view name;
    if (IsSectionLine(line, &name)) {
      inside = EqualsNoCaseAscii(name, kWatchSection);
      continue;
    }
    if (!inside) continue;
    line = Trimmed(line);
    if (line.empty() || line.front() == ';') continue;
    const std::size_t equals = line.find('=');
    const std::string_view key = Trimmed(line.substr(0, equals));
    if (equals == std::string_view::npos) {
      read.Dropped.emplace_back(key);
      continue;
    }
    if (auto stored = StoredWatchOfValue(Trimmed(line.substr(equals + 1)))) {
      read.Watches.push_back(std::move(*stored));
    } else {
      read.Dropped.emplace_back(key);
    }
  }
  return read;
}

std::string WithStoredWatches(std::string_view ini_text, const std::vector<StoredWatch>& watches) {
  // The file's own line ends are kept for the lines written.
  const std::string line_end = ini_text.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
  std::string section;
  if (!watches.empty()) {
    section.append("[").append(kWatchSection).append("]").append(line_end);
    for (std::size_t i = 0; i < watches.size(); ++i) {
      section.append("watch").append(std::to_string(i + 1)).append("=").append(StoredWatchValue(watches[i]));
      section.append(line_end);
    }
  }
  std::string out;
  bool inside = false;
  bool written = false;
  const auto lines = Split(ini_text, '\n');
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    const bool last = i + 1 == lines.size();
    std::string_view name;
    if (IsSectionLine(line, &name)) {
      inside = EqualsNoCaseAscii(name, kWatchSection);
      if (inside) {
        if (!written) out += section;
        written = true;
        continue;
      }
    }
    if (inside) continue;
    out += line;
    if (!last) out += '\n';
  }
  if (!written && !section.empty()) {
    if (!out.empty() && out.back() != '\n') out += line_end;
    out += section;
  }
  return out;
}

}  // namespace morvane
