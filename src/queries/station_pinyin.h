#pragma once

// Station names by pinyin: each name of the station list read syllable by syllable, and the
// names a typed text finds by name, by full pinyin or by initials. Texts are UTF-8.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace morvane {

struct StationPinyin {
  std::string_view Name;      // as the station list holds it
  std::string_view Syllables; // lower-case, toneless, one blank between syllables: "chang sha"
  std::string_view Full;      // the syllables run together: "changsha"
  std::string_view Initials;  // each syllable's first letter: "cs"
};

// Every station of StationNames(), in its order: ICU's Han-Latin reading of each character, or a
// place name's own reading, written at build time (tools/station_readings/), so that nothing here
// loads the transliterator.
std::span<const StationPinyin> StationPinyinTable();

// The station names that typed finds, in station-list order: those containing it, and, when it
// is Latin letters and blanks, those whose full pinyin or initials start with it (blanks and
// case ignored). A blank text finds every station.
std::vector<std::string> StationsMatching(std::string_view typed_utf8);

// The same stations, best match first: the name itself, names that start with the text, names
// whose whole pinyin or initials it is, those whose pinyin, then initials, start with it, names
// that hold it further on; among equal matches the capitals of the provinces first, then the
// station-list order ("bj": 北京, 宝鸡).
std::vector<std::string> StationsByMatch(std::string_view typed_utf8);

// The station a box takes when the user leaves it by Tab or Enter without choosing one: the only
// station found, or the one the text names by whole pinyin or initials as ResolveStationText
// reads it; nothing when the text fits several or none.
std::optional<std::string> StationTakenAsTyped(std::string_view typed_utf8);

// What a station text given by a person (UTF-8, trimmed) stands for.
enum class StationTextKind {
  kListed,     // a name of the station list, taken as it is
  kByPinyin,   // Latin letters that name one station by full pinyin or initials
  kAmbiguous,  // Latin letters that fit several stations
  kUnlisted,   // anything else: perhaps a station the service knows and the list lacks
};
struct StationText {
  StationTextKind Kind = StationTextKind::kUnlisted;
  std::string Name;                    // kListed, kByPinyin: the list's name
  std::vector<std::string> Candidates;  // kAmbiguous: the stations it fits, in list order
};

// Latin text is read as the station box's completion reads it; when several stations start so,
// the one whose whole pinyin or initials it is wins if only one is ("xian" is 西安, not 仙桃).
StationText ResolveStationText(std::string_view typed_utf8);

}  // namespace morvane
