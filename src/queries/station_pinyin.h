#pragma once

// Station names by pinyin: each name of the station list read syllable by syllable, and the
// names a typed text finds by name, by full pinyin or by initials. Texts are UTF-8.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace morvane {

struct StationPinyin {
  std::string Name;      // as the station list holds it
  std::string Syllables; // lower-case, toneless, one blank between syllables: "chang sha"
  std::string Full;      // the syllables run together: "changsha"
  std::string Initials;  // each syllable's first letter: "cs"
};

// Every station of StationNames(), in its order. Built at the first call.
const std::vector<StationPinyin>& StationPinyinTable();

// ICU's Han-Latin reading of text, character by character, tones stripped, lower case, one blank
// between syllables. A character ICU cannot read stays as it is.
std::string HanLatinSyllables(std::string_view text);

// Stations whose place-name reading differs from the common reading of their characters.
struct PlaceNameReading {
  std::string_view Name;
  std::string_view Syllables;
};
std::span<const PlaceNameReading> PlaceNameReadings();

// The station names that typed finds, in station-list order: those containing it, and, when it
// is Latin letters and blanks, those whose full pinyin or initials start with it (blanks and
// case ignored). A blank text finds every station.
std::vector<std::string> StationsMatching(std::string_view typed_utf8);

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
// Only Latin text builds the readings: a Chinese name is looked up in the list alone.
StationText ResolveStationText(std::string_view typed_utf8);

}  // namespace morvane
