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

}  // namespace morvane
