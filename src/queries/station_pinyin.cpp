#include "queries/station_pinyin.h"

#include <algorithm>

#include "queries/station_list.h"

namespace morvane {

namespace {

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t");
  return std::string(text.substr(first, last - first + 1));
}

// Latin letters and blanks only: the letters in lower case, blanks dropped; nothing otherwise.
std::string PinyinQuery(std::string_view text) {
  std::string letters;
  for (const char c : text) {
    if (c == ' ' || c == '\t') continue;
    if (!IsAsciiLetter(c)) return {};
    letters += LowerAscii(c);
  }
  return letters;
}

}  // namespace

std::vector<std::string> StationsMatching(std::string_view typed_utf8) {
  const std::string typed = Trimmed(typed_utf8);
  const std::string pinyin = PinyinQuery(typed);
  std::vector<std::string> names;
  for (const StationPinyin& station : StationPinyinTable()) {
    const bool by_name = station.Name.find(typed) != std::string_view::npos;
    const bool by_pinyin =
        !pinyin.empty() && (station.Full.starts_with(pinyin) || station.Initials.starts_with(pinyin));
    if (by_name || by_pinyin) names.emplace_back(station.Name);
  }
  return names;
}

StationText ResolveStationText(std::string_view typed_utf8) {
  const std::string typed = Trimmed(typed_utf8);
  StationText resolved;
  const auto& names = StationNames();
  if (std::find(names.begin(), names.end(), typed) != names.end()) {
    resolved.Kind = StationTextKind::kListed;
    resolved.Name = typed;
    return resolved;
  }
  const std::string pinyin = PinyinQuery(typed);
  if (pinyin.empty()) return resolved;
  std::vector<std::string> whole;
  for (const StationPinyin& station : StationPinyinTable()) {
    if (station.Full.starts_with(pinyin) || station.Initials.starts_with(pinyin)) {
      resolved.Candidates.emplace_back(station.Name);
      if (station.Full == pinyin || station.Initials == pinyin) whole.emplace_back(station.Name);
    }
  }
  if (resolved.Candidates.size() == 1 || whole.size() == 1) {
    resolved.Kind = StationTextKind::kByPinyin;
    resolved.Name = resolved.Candidates.size() == 1 ? resolved.Candidates.front() : whole.front();
    resolved.Candidates.clear();
  } else if (!resolved.Candidates.empty()) {
    resolved.Kind = StationTextKind::kAmbiguous;
  }
  return resolved;
}

}  // namespace morvane
