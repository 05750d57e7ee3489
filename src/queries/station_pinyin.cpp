/*
 * Matches typed text against the station table by name, full pinyin or initials. Each public
 * function trims the text and, where it compares readings, has PinyinQuery reduce it to lower-case
 * letters. StationsByMatch and StationsMatching return lists, the first ranked and the second in
 * table order, while ResolveStationText settles on one station or reports several.
 * StationTakenAsTyped combines the last two and is stricter about blank text, which the list
 * functions match to the whole table.
 */
#include "queries/station_pinyin.h"

#include <algorithm>

#include "queries/station_list.h"

namespace morvane {

namespace {

// The bytes of a multi-byte UTF-8 character fall outside both ranges, so Chinese text never passes
// as letters.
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
    // One other character, such as a digit or a Chinese one, rules out a pinyin reading
    // altogether. Callers must test for the empty result, because every reading starts with an
    // empty string.
    if (!IsAsciiLetter(c)) return {};
    letters += LowerAscii(c);
  }
  return letters;
}

// How well a station matches a typed text, best first; kNone when it does not.
enum class MatchRank { kName, kNameStart, kWholeReading, kPinyinStart, kInitialsStart, kNameInside, kNone };

// Tests run from best to worst and the first hit decides. For a station read "beijingxi" with
// initials "bjx", "bjx" is a whole reading, "bei" a pinyin start and "bj" an initials start.
MatchRank RankOf(const StationPinyin& station, std::string_view typed, std::string_view pinyin) {
  if (station.Name == typed) return MatchRank::kName;
  if (station.Name.starts_with(typed)) return MatchRank::kNameStart;
  if (!pinyin.empty()) {
    if (station.Full == pinyin || station.Initials == pinyin) return MatchRank::kWholeReading;
    if (station.Full.starts_with(pinyin)) return MatchRank::kPinyinStart;
    if (station.Initials.starts_with(pinyin)) return MatchRank::kInitialsStart;
  }
  if (station.Name.find(typed) != std::string_view::npos) return MatchRank::kNameInside;
  return MatchRank::kNone;
}

// The capitals of the provinces and the four municipalities: the stations most asked for.
bool IsCapital(std::string_view name) {
  static constexpr std::string_view kCapitals[] = {
      "北京", "天津", "上海", "重庆", "石家庄", "太原", "呼和浩特", "沈阳", "长春", "哈尔滨", "南京",
      "杭州", "合肥", "福州", "南昌", "济南", "郑州", "武汉", "长沙", "广州", "南宁", "海口",
      "成都", "贵阳", "昆明", "拉萨", "西安", "兰州", "西宁", "银川", "乌鲁木齐"};
  // Compares whole names, so a longer name that merely begins with a capital's does not count.
  return std::find(std::begin(kCapitals), std::end(kCapitals), name) != std::end(kCapitals);
}

}  // namespace

std::vector<std::string> StationsByMatch(std::string_view typed_utf8) {
  const std::string typed = Trimmed(typed_utf8);
  const std::string pinyin = PinyinQuery(typed);
  struct Found {
    MatchRank Rank;
    bool Capital;
    std::size_t Place;
    std::string_view Name;
  };
  std::vector<Found> found;
  const auto table = StationPinyinTable();
  for (std::size_t place = 0; place < table.size(); ++place) {
    const MatchRank rank = RankOf(table[place], typed, pinyin);
    if (rank != MatchRank::kNone) found.push_back({rank, IsCapital(table[place].Name), place, table[place].Name});
  }
  // Ranks compare by their order in MatchRank, so reordering the enum reorders the results. Place
  // breaks the remaining ties, which std::sort would otherwise leave in no fixed order.
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    if (a.Rank != b.Rank) return a.Rank < b.Rank;
    if (a.Capital != b.Capital) return a.Capital;
    return a.Place < b.Place;
  });
  std::vector<std::string> names;
  names.reserve(found.size());
  for (const Found& station : found) names.emplace_back(station.Name);
  return names;
}

std::optional<std::string> StationTakenAsTyped(std::string_view typed_utf8) {
  // Blank text would match every station below, so it is turned away first.
  if (Trimmed(typed_utf8).empty()) return std::nullopt;
  std::vector<std::string> found = StationsMatching(typed_utf8);
  if (found.size() == 1) return std::move(found.front());
  // Several matches can still mean one station: a listed name may also be part of longer names,
  // and a whole reading may begin others.
  StationText resolved = ResolveStationText(typed_utf8);
  if (resolved.Kind == StationTextKind::kListed || resolved.Kind == StationTextKind::kByPinyin) {
    return std::move(resolved.Name);
  }
  return std::nullopt;
}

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
  // Text with no pinyin reading stops here without candidates, even if it is part of a listed
  // name.
  if (pinyin.empty()) return resolved;
  std::vector<std::string> whole;
  for (const StationPinyin& station : StationPinyinTable()) {
    if (station.Full.starts_with(pinyin) || station.Initials.starts_with(pinyin)) {
      resolved.Candidates.emplace_back(station.Name);
      if (station.Full == pinyin || station.Initials == pinyin) whole.emplace_back(station.Name);
    }
  }
  // A single whole reading wins over longer ones: "beijing" picks the station read exactly so
  // although "beijingxi" starts with it too. If two stations share the typed initials and no
  // single whole reading remains, the result is ambiguous.
  if (resolved.Candidates.size() == 1 || whole.size() == 1) {
    resolved.Kind = StationTextKind::kByPinyin;
    resolved.Name = resolved.Candidates.size() == 1 ? resolved.Candidates.front() : whole.front();
    // Candidates is left filled only for an ambiguous text.
    resolved.Candidates.clear();
  } else if (!resolved.Candidates.empty()) {
    resolved.Kind = StationTextKind::kAmbiguous;
  }
  return resolved;
}

}  // namespace morvane
