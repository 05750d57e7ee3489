/*
 * Finds stations from typed text, be it part of a name, full pinyin or the initials of the
 * syllables. StationPinyinTable builds one entry per listed name on first use, reading it through
 * HanLatinSyllables and letting kPlaceNameReadings override the result. StationsMatching returns
 * every fit, while ResolveStationText settles on one station or reports the candidates. Both trim
 * the text the same way and go through the stations in the order of StationNames.
 */
#include "queries/station_pinyin.h"

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "queries/station_list.h"

namespace morvane {

namespace {

// Read by a person against the place names; a test checks that each one is needed.
constexpr PlaceNameReading kPlaceNameReadings[] = {
    {"蚌埠", "beng bu"},   {"长春", "chang chun"},      {"长沙", "chang sha"},        {"长治", "chang zhi"},
    {"成都", "cheng du"},  {"都江堰", "du jiang yan"},  {"佛山", "fo shan"},          {"霍林郭勒", "huo lin guo le"},
    {"喀什", "ka shi"},    {"六安", "lu an"},           {"什邡", "shi fang"},         {"天长", "tian chang"},
    {"厦门", "xia men"},   {"重庆", "chong qing"},
};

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
    // One other character voids the whole text: "bj1" gives nothing, not "bj", and the callers
    // take an empty result as no pinyin.
    if (!IsAsciiLetter(c)) return {};
    letters += LowerAscii(c);
  }
  return letters;
}

StationPinyin PinyinOf(const std::string& name) {
  StationPinyin station{name, {}, {}, {}};
  // ICU's reading comes first and a listed reading then replaces it whole. Only the full name
  // counts, so an entry does not touch other names that share its characters.
  station.Syllables = HanLatinSyllables(name);
  for (const PlaceNameReading& reading : kPlaceNameReadings) {
    if (reading.Name == name) station.Syllables = std::string(reading.Syllables);
  }
  // "du jiang yan" gives Full "dujiangyan" and Initials "djy".
  bool syllable_start = true;
  for (const char c : station.Syllables) {
    if (c == ' ') {
      syllable_start = true;
      continue;
    }
    station.Full += c;
    if (syllable_start) station.Initials += c;
    syllable_start = false;
  }
  return station;
}

}  // namespace

std::string HanLatinSyllables(std::string_view text) {
  // Creating the transliterator reads ICU's rules, which takes a while: once per process.
  static std::once_flag once;
  static std::unique_ptr<icu::Transliterator> reader;
  static std::mutex use;
  std::call_once(once, [] {
    UErrorCode status = U_ZERO_ERROR;
    // NFD splits the tone marks off so that they can be removed: "běi" becomes "bei". The two dots
    // of "ü" go the same way.
    reader.reset(icu::Transliterator::createInstance(
        "Han-Latin; NFD; [:Nonspacing Mark:] Remove; NFC; Lower", UTRANS_FORWARD, status));
    // A throw leaves the once flag unset, so the next call tries again.
    if (U_FAILURE(status) || !reader) throw std::runtime_error("ICU has no Han-Latin transliteration");
  });

  const icu::UnicodeString whole = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  std::string syllables;
  const std::lock_guard<std::mutex> lock(use);
  // One character at a time: a character's own reading, never a word's that runs syllables together.
  for (int32_t at = 0; at < whole.length();) {
    // Moves by code point, so a character stored as a surrogate pair stays whole.
    const int32_t next = whole.moveIndex32(at, 1);
    icu::UnicodeString character(whole, at, next - at);
    reader->transliterate(character);
    std::string latin;
    character.trim().toUTF8String(latin);
    if (!syllables.empty() && !latin.empty()) syllables += ' ';
    syllables += latin;
    at = next;
  }
  return syllables;
}

std::span<const PlaceNameReading> PlaceNameReadings() { return kPlaceNameReadings; }

const std::vector<StationPinyin>& StationPinyinTable() {
  static const std::vector<StationPinyin> table = [] {
    std::vector<StationPinyin> stations;
    for (const std::string& name : StationNames()) stations.push_back(PinyinOf(name));
    return stations;
  }();
  return table;
}

std::vector<std::string> StationsMatching(std::string_view typed_utf8) {
  const std::string typed = Trimmed(typed_utf8);
  const std::string pinyin = PinyinQuery(typed);
  std::vector<std::string> names;
  for (const StationPinyin& station : StationPinyinTable()) {
    // An empty text is found in every name, so blank input returns all stations.
    const bool by_name = station.Name.find(typed) != std::string::npos;
    // Pinyin counts only from the start: "sha" does not find 长沙, "cs" does. Without the empty test
    // a text in Chinese would fit every station, since each string starts with the empty one.
    const bool by_pinyin =
        !pinyin.empty() && (station.Full.starts_with(pinyin) || station.Initials.starts_with(pinyin));
    if (by_name || by_pinyin) names.push_back(station.Name);
  }
  return names;
}

StationText ResolveStationText(std::string_view typed_utf8) {
  const std::string typed = Trimmed(typed_utf8);
  StationText resolved;
  const auto& names = StationNames();
  // An exact name is settled before any pinyin work, so it needs neither the table nor ICU.
  if (std::find(names.begin(), names.end(), typed) != names.end()) {
    resolved.Kind = StationTextKind::kListed;
    resolved.Name = typed;
    return resolved;
  }
  const std::string pinyin = PinyinQuery(typed);
  // Blank text or an unlisted Chinese name ends here, with Kind at its default and no candidates.
  if (pinyin.empty()) return resolved;
  std::vector<std::string> whole;
  for (const StationPinyin& station : StationPinyinTable()) {
    if (station.Full.starts_with(pinyin) || station.Initials.starts_with(pinyin)) {
      resolved.Candidates.push_back(station.Name);
      if (station.Full == pinyin || station.Initials == pinyin) whole.push_back(station.Name);
    }
  }
  // A sole whole match beats longer ones: "sh" begins the Full of several stations, 韶山 among them,
  // but equals only the Initials of 上海. "bj" equals those of both 北京 and 宝鸡, so it stays
  // ambiguous.
  if (resolved.Candidates.size() == 1 || whole.size() == 1) {
    resolved.Kind = StationTextKind::kByPinyin;
    resolved.Name = resolved.Candidates.size() == 1 ? resolved.Candidates.front() : whole.front();
    // Cleared once a station is settled, so Candidates is filled only for kAmbiguous.
    resolved.Candidates.clear();
  } else if (!resolved.Candidates.empty()) {
    resolved.Kind = StationTextKind::kAmbiguous;
  }
  return resolved;
}

}  // namespace morvane
